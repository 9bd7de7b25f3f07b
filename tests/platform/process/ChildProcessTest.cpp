#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
class ChildProcessTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }

    // Waits for the child and gives its exit code (-1 when it did not end normally).
    static int Wait(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    static QByteArray Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};
}

TEST_F(ChildProcessTest, ArgumentsArriveAsTheyAreInTheGivenFolder)
{
    ChildProcess child;
    // $0 is the first argument after the script: what the script sees, written line by line.
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "pwd > out; printf '%s\\n' \"$0\" \"$1\" >> out", "-post-update", "a b \"c\""},
                            m_dir.path().toStdString()));
    EXPECT_GT(child.Pid(), 0);
    EXPECT_EQ(Wait(child.Pid()), 0);
    EXPECT_EQ(Read(P("out")), (m_dir.path() + QStringLiteral("\n-post-update\na b \"c\"\n")).toUtf8());
}

TEST_F(ChildProcessTest, AProgramThatIsNotThereIsNotStarted)
{
    ChildProcess child;
    EXPECT_FALSE(child.Start(P("missing"), {}, m_dir.path().toStdString()));
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_FALSE(child.Start("/bin/true", {}, P("no such folder")));
}

TEST_F(ChildProcessTest, CloseOnExecDescriptorsStayBehind)
{
    const int fd = open(P("held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "test -e /proc/self/fd/" + std::to_string(fd)}, m_dir.path().toStdString()));
    EXPECT_EQ(Wait(child.Pid()), 1) << "the child sees the descriptor";
    close(fd);
}
