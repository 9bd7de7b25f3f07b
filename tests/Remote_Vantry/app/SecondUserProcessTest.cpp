// The single-instance lock as other users meet it: the program run as one user while another
// user has been at the shared places first. Needs root to run programs as those users.
#include "VantryProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {
// Two users of this machine that are not root: the parlour's user and someone else.
constexpr uid_t kUser = 54321;
constexpr uid_t kOtherUser = 54322;

QString Id(uid_t uid)
{
    return QString::number(uid);
}

class SecondUserTest : public VantryProcess {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run the program as two other users";
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "needs setpriv (util-linux) to run the program as other users";
        VantryProcess::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_home.isValid());
        WriteSoundFiles();
        GiveToUser(QString::fromStdString(m_folder.Path()));
        GiveToUser(m_home.path());
    }
    void TearDown() override
    {
        VantryProcess::TearDown();
        if (!m_squatted.isEmpty())
            QFile::remove(m_squatted);
        // Qt makes /tmp/runtime-<user name> for a user without a runtime folder.
        for (const QFileInfo& entry : QDir(QStringLiteral("/tmp")).entryInfoList({QStringLiteral("runtime-*")}, QDir::Dirs))
            if (entry.ownerId() == kUser)
                QDir(entry.filePath()).removeRecursively();
    }

    static void GiveToUser(const QString& path)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), Id(kUser) + ':' + Id(kUser), path}), 0);
    }

    // Starts program (the program copy when empty) as the parlour's user, with a home of its own
    // and the runtime folder given (none when empty).
    QProcess& StartAsUser(const QStringList& args, const QString& runtime, const QString& program = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = m_display.Environment();
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.remove(QString::fromLatin1(name));
        if (!runtime.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), m_home.path());
        process->setProcessEnvironment(env);
        // Not into pipes of this test: a program started by the pre-update instance outlives it
        // and would die writing to a pipe closed when the pre-update instance ended.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setWorkingDirectory(QString::fromStdString(m_folder.Path()));
        process->start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=") + Id(kUser),
                                                              QStringLiteral("--regid=") + Id(kUser),
                                                              QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                                              program.isEmpty() ? m_exe : program}
                                                      + args);
        EXPECT_TRUE(process->waitForStarted(60000));
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // The other user makes the name in /tmp that the parlour's user's lock once had there,
    // readable by that other user alone.
    void SquatTheSharedName()
    {
        m_squatted = QStringLiteral("/tmp/Corvane Mobile Vantry-%1.lock").arg(kUser);
        QFile::remove(m_squatted);
        ASSERT_EQ(QProcess::execute(QStringLiteral("setpriv"),
                                    {QStringLiteral("--reuid=") + Id(kOtherUser), QStringLiteral("--regid=") + Id(kOtherUser),
                                     QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                                     QStringLiteral("umask 077 && : > \"$0\""), m_squatted}),
                  0);
        ASSERT_EQ(QFileInfo(m_squatted).ownerId(), kOtherUser);
    }

    // Ends the program that shows a window titled title (found by the window's process id).
    void EndProgramOfWindow(const QString& title)
    {
        QString output;
        ASSERT_TRUE(Xdotool({QStringLiteral("getwindowpid"), FindWindow(title)}, &output));
        const pid_t pid = output.trimmed().toInt();
        ASSERT_GT(pid, 0);
        kill(pid, SIGTERM);
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && clock.elapsed() < 60000)
            QThread::msleep(50);
    }

    QString PrivateLock() const
    {
        return m_home.path() + QStringLiteral("/.cache/single-instance-locks/Corvane Mobile Vantry.lock");
    }

    QTemporaryDir m_home;
    QString m_squatted;
};
}

TEST_F(SecondUserTest, ARuntimeFolderTheUserCannotWriteIsAFailureNotAnotherInstance)
{
    // Fault: "already running" (exit code 0) although nothing runs.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                              | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QProcess& program = StartAsUser({}, runtime.path());
    ASSERT_TRUE(WaitForWindow(kBox));
    m_display.Screenshot(QStringLiteral(SHOTS_DIR "/lock-failure-box.png"));
    ASSERT_TRUE(AnswerUntilExit(program, kBox));
    EXPECT_EQ(program.exitCode(), 1) << "a start that failed";
    EXPECT_FALSE(WaitForWindow(kMain, 500));
}

TEST_F(SecondUserTest, WithoutARuntimeFolderAnotherUserCannotTakeTheLocksName)
{
    // Fault: the lock's name in /tmp, made first by another user: the program never starts.
    SquatTheSharedName();
    StartAsUser({}, {});
    ASSERT_TRUE(WaitForWindow(kMain)) << "the program runs";
    EXPECT_FALSE(WaitForWindow(kBox, 500));
    const QFileInfo lock(PrivateLock());
    ASSERT_TRUE(lock.exists());
    EXPECT_EQ(lock.ownerId(), kUser);
    struct stat folder {};
    ASSERT_EQ(stat(QFile::encodeName(lock.path()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, kUser);

    // A second start of the same user still meets the first.
    QProcess& second = StartAsUser({}, {});
    ASSERT_TRUE(WaitForWindow(kBox));
    ASSERT_TRUE(AnswerUntilExit(second, kBox));
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(SecondUserTest, PreUpdateDoesNotWaitForALockAnotherUserMade)
{
    // Fault: the pre-update instance waiting its full 10 s for a name it can never open.
    SquatTheSharedName();
    m_folder.MakeFolder("__update");
    ASSERT_TRUE(QFile::copy(m_exe, QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry"))));
    GiveToUser(QString::fromStdString(m_folder.Path()));
    QElapsedTimer clock;
    clock.start();
    QProcess& preUpdate =
        StartAsUser({QStringLiteral("-pre-update")}, {}, QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry")));
    ASSERT_TRUE(preUpdate.waitForFinished(60000));
    // The program's own wait is 10 s; a loaded machine may add seconds to starting it.
    EXPECT_LT(clock.elapsed(), 9000);
    EXPECT_EQ(preUpdate.exitCode(), 0);
    ASSERT_TRUE(WaitForWindow(kMain)) << "the post-update instance runs";
    EndProgramOfWindow(kMain);
}
