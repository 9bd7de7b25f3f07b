#include "VantryProcess.h"

#include "settings/ParlourSettings.h"

#include "SingleInstanceLock.h"
#include "VersionResource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <signal.h>

#include <fstream>

namespace {

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The process running program with exactly these arguments, found in /proc; 0 when none.
pid_t FindProcess(const QString& program, const QStringList& args)
{
    QByteArray wanted = program.toUtf8() + '\0';
    for (const QString& arg : args)
        wanted += arg.toUtf8() + '\0';
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (isPid && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted)
            return pid;
    }
    return 0;
}

bool IsGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A zombie has ended; it waits only for a parent that is not this test.
    return stat.readAll().contains(") Z ");
}

class HandOverTest : public VantryProcess {
protected:
    // The update as the sync unpacks it: a copy of the program whose version is 11.5.301.
    void UnpackUpdate()
    {
        m_folder.MakeFolder("__update");
        std::ofstream(m_folder.PathOf("note.bin"), std::ios::binary) << MakeVersionNote("11.5.301");
        QProcess objcopy;
        objcopy.start(QStringLiteral("objcopy"),
                      {QStringLiteral("--update-section"),
                       QStringLiteral("%1=%2").arg(QString::fromLatin1(kVersionNoteSection),
                                                   QString::fromStdString(m_folder.PathOf("note.bin"))),
                       m_exe, QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry"))});
        ASSERT_TRUE(objcopy.waitForFinished(30000) && objcopy.exitCode() == 0);
        QFile::remove(QString::fromStdString(m_folder.PathOf("note.bin")));
    }
    std::optional<std::string> InstalledVersion() const { return ReadFileVersion(m_exe.toStdString()); }
};
}

TEST_F(HandOverTest, TheUpdateReplacesTheProgramOnceItHasEndedAndTheNewOneRunsNormally)
{
    WriteSoundFiles();
    const std::string settings = m_folder.ReadFile("Vantry.Vkn");
    QProcess& running = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    UnpackUpdate();

    QProcess& preUpdate = Start({QStringLiteral("-pre-update")}, QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry")));
    // While the old program runs, the pre-update instance waits and changes nothing.
    QThread::msleep(500);
    EXPECT_EQ(preUpdate.state(), QProcess::Running);
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.300"));

    running.terminate();
    ASSERT_TRUE(running.waitForFinished(5000));
    ASSERT_TRUE(preUpdate.waitForFinished(5000)) << "the pre-update instance ends once it has handed over";
    EXPECT_EQ(preUpdate.exitCode(), 0);
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.301"));
    EXPECT_TRUE(QFileInfo(m_exe).isExecutable());

    pid_t postUpdate = 0;
    EXPECT_TRUE(WaitFor([&] { return (postUpdate = FindProcess(m_exe, {QStringLiteral("-post-update")})) != 0; }, 3000));
    EXPECT_TRUE(WaitFor([&] { return !m_folder.Exists("__update"); }, 5000)) << "the update folder is removed";
    EXPECT_TRUE(WaitForWindow(kMain)) << "the new program runs as a normal start";
    EXPECT_FALSE(SingleInstanceLock("Corvane Mobile Vantry").IsFree());
    EXPECT_EQ(m_folder.ReadFile("Vantry.Vkn"), settings);
    EXPECT_TRUE(QDir(QString::fromStdString(m_folder.Path()))
                    .entryList({QStringLiteral("Remote_Vantry.*")}, QDir::Files | QDir::Hidden)
                    .isEmpty())
        << "no temporary copy is left";

    ASSERT_NE(postUpdate, 0);
    kill(postUpdate, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return IsGone(postUpdate); }, 5000));
}

// An archive whose first entry is not the program: nothing is copied and the old program starts
// again (the update folder stays, as the post-update instance only removes the program's copy).
TEST_F(HandOverTest, AnUpdateOfAnotherNameRestartsTheOldProgram)
{
    WriteSoundFiles();
    UnpackUpdate();
    ASSERT_TRUE(QFile::rename(QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry")),
                              QString::fromStdString(m_folder.PathOf("__update/Other"))));
    QProcess& preUpdate = Start({QStringLiteral("-pre-update")}, QString::fromStdString(m_folder.PathOf("__update/Other")));
    ASSERT_TRUE(preUpdate.waitForFinished(5000));
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.300"));
    pid_t postUpdate = 0;
    EXPECT_TRUE(WaitFor([&] { return (postUpdate = FindProcess(m_exe, {QStringLiteral("-post-update")})) != 0; }, 3000));
    EXPECT_TRUE(WaitForWindow(kMain));
    EXPECT_TRUE(m_folder.Exists("__update/Other"));
    ASSERT_NE(postUpdate, 0);
    kill(postUpdate, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return IsGone(postUpdate); }, 5000));
}
