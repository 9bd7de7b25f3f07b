/*
 * Runs the program as separate processes and follows an update from the copy in __update to the
 * new program running in its place. A pre-update instance waits for the old program to end,
 * replaces it and hands over to a -post-update instance started from the program folder, after
 * which __update goes. Later tests let a scripted listener deliver the update through a sync, and
 * cover refused updates and loaders that outlive the program that started them. The post-update
 * process is not started by the test itself, so it is found in /proc and ended by its process id.
 */
#include "VantryProcess.h"

#include "settings/ParlourSettings.h"

#include "IsolatedNetwork.h"
#include "ProgramImages.h"
#include "SingleInstanceLock.h"
#include "SyncListenerProcess.h"
#include "VersionResource.h"
#include "ZipBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

// Polls done every 50 ms. The condition is tried before the clock is read, so one that already
// holds returns true without sleeping. The limit is checked only between calls, so a slow
// condition can overrun it. Callers also use done to store what it found, such as a process id.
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
    // The kernel ends each argument in cmdline with a NUL, so a program /x/P with -post-update
    // reads "/x/P\0-post-update\0". Comparing the whole text keeps a process with further
    // arguments, or with none, from matching.
    QByteArray wanted = program.toUtf8() + '\0';
    for (const QString& arg : args)
        wanted += arg.toUtf8() + '\0';
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Entries such as "self" are not numbers and are passed over. A process that ends between
        // the listing and the open just fails to open and is skipped too.
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (isPid && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted)
            return pid;
    }
    return 0;
}

// In stat the state letter follows the command name in parentheses, as in "1234 (Remote_Vantry) Z
// 1". A missing stat file counts as gone, so an id of 0 would be reported as gone at once; callers
// make sure they have a real one.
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
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before objcopy reads the note.
        std::ofstream(m_folder.PathOf("note.bin"), std::ios::binary) << MakeVersionNote("11.5.301");
        QProcess objcopy;
        // Only the version section is replaced and the result goes to a path of its own, so m_exe
        // stays as it was. The two programs behave alike, and the tests tell them apart by
        // version.
        objcopy.start(QStringLiteral("objcopy"),
                      {QStringLiteral("--update-section"),
                       QStringLiteral("%1=%2").arg(QString::fromLatin1(kVersionNoteSection),
                                                   QString::fromStdString(m_folder.PathOf("note.bin"))),
                       m_exe, QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry"))});
        ASSERT_TRUE(objcopy.waitForFinished(30000) && objcopy.exitCode() == 0);
        QFile::remove(QString::fromStdString(m_folder.PathOf("note.bin")));
    }
    // The listener's package listener/update.zip: the new program (without its debugging data, to
    // keep it small) as the archive's first entry.
    void PackUpdate()
    {
        UnpackUpdate();
        m_folder.MakeFolder("listener");
        QProcess pack;
        pack.setWorkingDirectory(QString::fromStdString(m_folder.PathOf("__update")));
        // Run inside __update, so the archive entry is the bare name Remote_Vantry without a
        // folder. The && lets a failed strip show in the exit code instead of packing the
        // unstripped program.
        pack.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                          QStringLiteral("strip --strip-debug Remote_Vantry && zip -q ../listener/update.zip Remote_Vantry")});
        ASSERT_TRUE(pack.waitForFinished(30000) && pack.exitCode() == 0) << pack.readAllStandardError().toStdString();
        // With the folder gone, an __update seen later in the test can only have been made by the
        // program's own sync.
        ASSERT_TRUE(QDir(QString::fromStdString(m_folder.PathOf("__update"))).removeRecursively());
    }
    std::optional<std::string> InstalledVersion() const { return ReadFileVersion(m_exe.toStdString()); }
};
}

TEST_F(HandOverTest, TheUpdateReplacesTheProgramOnceItHasEndedAndTheNewOneRunsNormally)
{
    WriteSoundFiles();
    // Taken before the first start, so the comparison at the end covers both programs and the
    // hand-over between them.
    const std::string settings = m_folder.ReadFile("Vantry.Vkn");
    QProcess& running = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    UnpackUpdate();

    QProcess& preUpdate = Start({QStringLiteral("-pre-update")}, QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry")));
    // While the old program runs, the pre-update instance waits and changes nothing.
    QThread::msleep(500);
    // Both checks are needed: an instance that gave up early would also leave version 11.5.300 in
    // place.
    EXPECT_EQ(preUpdate.state(), QProcess::Running);
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.300"));

    running.terminate();
    ASSERT_TRUE(running.waitForFinished(60000));
    ASSERT_TRUE(preUpdate.waitForFinished(60000)) << "the pre-update instance ends once it has handed over";
    EXPECT_EQ(preUpdate.exitCode(), 0);
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.301"));
    EXPECT_TRUE(QFileInfo(m_exe).isExecutable());

    // The lambda stores the id it finds and tests it in one expression, so postUpdate stays 0 when
    // the wait runs out.
    pid_t postUpdate = 0;
    EXPECT_TRUE(WaitFor([&] { return (postUpdate = FindProcess(m_exe, {QStringLiteral("-post-update")})) != 0; }, 60000));
    EXPECT_TRUE(WaitFor([&] { return !m_folder.Exists("__update"); }, 60000)) << "the update folder is removed";
    EXPECT_TRUE(WaitForWindow(kMain)) << "the new program runs as a normal start";
    // The lock being taken shows that the new program holds it as any normal start would.
    EXPECT_FALSE(SingleInstanceLock("Corvane Mobile Vantry").IsFree());
    EXPECT_EQ(m_folder.ReadFile("Vantry.Vkn"), settings);
    // The pattern asks for a dot after the name, so the installed Remote_Vantry itself is not
    // counted.
    EXPECT_TRUE(QDir(QString::fromStdString(m_folder.Path()))
                    .entryList({QStringLiteral("Remote_Vantry.*")}, QDir::Files | QDir::Hidden)
                    .isEmpty())
        << "no temporary copy is left";

    // This has to stop the test when nothing was found, because kill with an id of 0 signals the
    // caller's whole process group, the test included.
    ASSERT_NE(postUpdate, 0);
    kill(postUpdate, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return IsGone(postUpdate); }, 60000));
}

// A pre-update instance of another name (a sync refuses such an update; this one is started by
// hand): nothing is copied, the old program starts again and the update folder goes.
TEST_F(HandOverTest, AnUpdateOfAnotherNameRestartsTheOldProgram)
{
    WriteSoundFiles();
    UnpackUpdate();
    // The content is still version 11.5.301 and just the file name differs, so finding 11.5.300
    // installed below shows that the name alone prevented the copy.
    ASSERT_TRUE(QFile::rename(QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry")),
                              QString::fromStdString(m_folder.PathOf("__update/Other"))));
    QProcess& preUpdate = Start({QStringLiteral("-pre-update")}, QString::fromStdString(m_folder.PathOf("__update/Other")));
    ASSERT_TRUE(preUpdate.waitForFinished(60000));
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.300"));
    pid_t postUpdate = 0;
    // The command line searched for is that of m_exe, so this finds the program in the program
    // folder and not the one called Other.
    EXPECT_TRUE(WaitFor([&] { return (postUpdate = FindProcess(m_exe, {QStringLiteral("-post-update")})) != 0; }, 60000));
    EXPECT_TRUE(WaitForWindow(kMain));
    EXPECT_FALSE(m_folder.Exists("__update"));
    ASSERT_NE(postUpdate, 0);
    kill(postUpdate, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return IsGone(postUpdate); }, 60000));
}

namespace {
// Makes a file immutable while it lives (root only), so no rename can replace it.
class ImmutableFile {
public:
    // A read-only descriptor is enough for the flag calls. O_CLOEXEC keeps it from leaking into
    // the programs the test starts while the object lives.
    explicit ImmutableFile(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        // The steps stop at the first that fails, so m_set is true only when the old flags were
        // read and the new ones were accepted. m_flags keeps the old flags for the destructor.
        m_set = m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0 && SetFlags(m_flags | FS_IMMUTABLE_FL);
    }
    // The flags go back before the descriptor they are set through is closed. As a local of the
    // test body the object ends before the fixture's folder does; a file left immutable could not
    // be deleted with it.
    ~ImmutableFile()
    {
        if (m_set)
            SetFlags(m_flags);
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would restore the flags and close the same descriptor a second time.
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool IsSet() const { return m_set; }

private:
    // Takes the flags by value because ioctl wants an address; m_flags itself is never written
    // through it.
    bool SetFlags(int flags) const { return ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0; }

    int m_fd;
    int m_flags = 0;
    bool m_set = false;
};
}

// A program folder that cannot take the copy: the old program comes back, says the update was
// not installed, and then runs normally.
TEST_F(HandOverTest, AHandOverThatCannotPutTheNewProgramInPlaceSaysSo)
{
    WriteSoundFiles();
    UnpackUpdate();
    const std::string oldProgram = m_folder.ReadFile("Remote_Vantry");
    // Set after UnpackUpdate and before the pre-update instance starts, so that the replacement is
    // the step that meets the immutable file. The flag binds root as well, which plain file
    // permissions would not.
    ImmutableFile immutable(m_exe.toStdString());
    if (!immutable.IsSet())
        GTEST_SKIP() << "cannot make the program file immutable here (needs root and a file system that can)";
    QProcess& preUpdate =
        Start({QStringLiteral("-pre-update")}, QString::fromStdString(m_folder.PathOf("__update/Remote_Vantry")));
    ASSERT_TRUE(preUpdate.waitForFinished(60000));
    pid_t postUpdate = 0;
    EXPECT_TRUE(WaitFor([&] { return (postUpdate = FindProcess(m_exe, {QStringLiteral("-post-update")})) != 0; }, 60000));
    // Checked before the window steps, so that a failing ASSERT further down is not confused with
    // an instance that never started.
    ASSERT_NE(postUpdate, 0);
    EXPECT_TRUE(WaitForWindow(kBox)) << "the old program tells the update was not installed";
    // Looks once, without waiting: the box is up at this moment and the main window must not be
    // there yet.
    EXPECT_TRUE(FindWindow(kMain).isEmpty()) << "the box comes before the main window";
    ASSERT_TRUE(m_display.PressKey(kBox, QStringLiteral("Return")));
    EXPECT_TRUE(WaitForWindow(kMain)) << "then it runs normally";
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.300"));
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both program images on a failure.
    EXPECT_TRUE(m_folder.ReadFile("Remote_Vantry") == oldProgram) << "the program file changed";
    EXPECT_FALSE(m_folder.Exists("__update"));
    kill(postUpdate, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return IsGone(postUpdate); }, 60000));
}

namespace {
// Short state intervals, so the sync gets to the update quickly.
const char* const kQuickTimeouts =
    "FindListener=100\r\nListenerDiscovery=200\r\nConnectToListener=100\r\nConnectingToListener=100\r\n"
    "SendIdentify=100\r\nWaitingForData=10\r\nProcessFiles=100\r\nWaitingForExecute=100\r\nSendMilkData=100\r\n"
    "ListenerRetries=5\r\nConnectionRetries=20\r\nDataRetries=500\r\nExecuteRetries=100\r\n";
}

// The whole road: the listener sends an update during a sync, the user confirms the notice, and the
// new program ends up running from the program folder.
TEST_F(HandOverTest, AnUpdateReceivedInASyncEndsWithTheNewProgramRunning)
{
    std::string whyNot;
    // Has to come before the listener and the program are started, because a process inherits the
    // network namespace of the one that starts it. Both then meet on the fixed ports without
    // touching the machine's own.
    if (!EnterIsolatedNetwork(whyNot))
        GTEST_SKIP() << "needs a network namespace for the fixed sync ports 8001 and 8002, refused here: " << whyNot;
    WriteSoundFiles();
    m_folder.WriteFile("Parlour_Timeouts.vkn", kQuickTimeouts);
    ASSERT_NO_FATAL_FAILURE(PackUpdate());

    SyncListenerProcess listener;
    std::string error;
    // The script is the listener's side of the sync in order: the UDP greeting, the connection,
    // the identification, the package, then the client's END_SYNC|SOFTWARE_UPDATE and its close.
    // The identification is matched as a pattern, hence the escaped bar; the later expect line has
    // a plain one.
    ASSERT_TRUE(listener.Start("udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\n"
                               "expect-match IDENTIFY_2\\|.*\n"
                               "serve listener/update.zip update.zip Software\\x20Update 100000\n"
                               "expect END_SYNC|SOFTWARE_UPDATE\nexpect-close\n",
                               m_folder.Path(), error))
        << error;

    QProcess& running = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    ASSERT_TRUE(m_display.PressKey(kMain, QStringLiteral("space"))) << "Sync Dataset";
    ASSERT_TRUE(WaitForWindow(kBox)) << "the update's notice";
    ASSERT_TRUE(AnswerUntilExit(running, kBox)) << "the program ends after the notice";
    EXPECT_EQ(running.exitCode(), 0);
    // Read after the program has ended, so the verdict covers the whole conversation up to the
    // close.
    EXPECT_EQ(listener.Verdict(60000), "PASS") << listener.Record();

    pid_t postUpdate = 0;
    EXPECT_TRUE(WaitFor([&] { return (postUpdate = FindProcess(m_exe, {QStringLiteral("-post-update")})) != 0; }, 60000));
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.301"));
    EXPECT_TRUE(WaitFor([&] { return !m_folder.Exists("__update"); }, 60000)) << "the update folder is removed";
    EXPECT_FALSE(m_folder.Exists("update.zip"));
    EXPECT_TRUE(WaitForWindow(kMain)) << "the new program runs from the program folder";
    ASSERT_NE(postUpdate, 0);
    kill(postUpdate, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return IsGone(postUpdate); }, 60000));
}

namespace {
// One refused package: label becomes the test's name, entry is the file name inside the archive.
// The content is a function, so a program image is built when its test runs and not while the
// tests are being registered.
struct RefusedUpdate {
    const char* label;
    const char* entry;
    std::function<std::string()> content;
};

class RefusedUpdateTest : public HandOverTest, public ::testing::WithParamInterface<RefusedUpdate> {};
}

// An update that could not take over is refused before the listener or the user hears of it: the
// program that received it runs on, as it was.
TEST_P(RefusedUpdateTest, LeavesTheProgramThatReceivedItRunning)
{
    std::string whyNot;
    if (!EnterIsolatedNetwork(whyNot))
        GTEST_SKIP() << "needs a network namespace for the fixed sync ports 8001 and 8002, refused here: " << whyNot;
    WriteSoundFiles();
    m_folder.WriteFile("Parlour_Timeouts.vkn", kQuickTimeouts);
    m_folder.MakeFolder("listener");
    ASSERT_TRUE(WriteZip(m_folder.PathOf("listener/update.zip"), {{GetParam().entry, GetParam().content()}}));
    // Kept to show at the end that the sync left the program file byte for byte as it was.
    const std::string program = m_folder.ReadFile("Remote_Vantry");

    SyncListenerProcess listener;
    std::string error;
    // Unlike the accepted update, the script goes straight from the package to expect-close. A
    // client that announced SOFTWARE_UPDATE here would not fit it.
    ASSERT_TRUE(listener.Start("udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\n"
                               "expect-match IDENTIFY_2\\|.*\n"
                               "serve listener/update.zip update.zip Software\\x20Update 100000\nexpect-close\n",
                               m_folder.Path(), error))
        << error;
    QProcess& running = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    ASSERT_TRUE(m_display.PressKey(kMain, QStringLiteral("space"))) << "Sync Dataset";
    // Waiting for the verdict first means the sync's conversation is over when the checks below
    // look for a notice, a changed file or a hand-over.
    EXPECT_EQ(listener.Verdict(60000), "PASS") << listener.Record();
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(FindWindow(kBox).isEmpty()) << "no notice of an update";
    EXPECT_TRUE(m_folder.ReadFile("Remote_Vantry") == program) << "the program file changed";
    // The package stays behind here, whereas after an installed update it is gone.
    EXPECT_TRUE(m_folder.Exists("update.zip"));
    EXPECT_EQ(FindProcess(m_exe, {QStringLiteral("-post-update")}), 0);
}

// In the first case the carriage return becomes part of the interpreter's name, "/bin/sh\r", which
// does not exist. The second names a missing loader, and the third is the real program under a
// name that does not fit. The labels end up in test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Updates, RefusedUpdateTest,
    ::testing::Values(RefusedUpdate{"AScriptWithCrLfLineEnds", "Remote_Vantry",
                                    [] { return std::string("#!/bin/sh\r\ntrue\r\n"); }},
                      RefusedUpdate{"AProgramWhoseInterpreterIsMissing", "Remote_Vantry",
                                    [] { return ProgramWithInterpreter("/no/such/ld.so"); }},
                      RefusedUpdate{"AProgramOfAnotherName", "Remote_Vantry.exe", RealProgram}),
    [](const ::testing::TestParamInfo<RefusedUpdate>& info) { return std::string(info.param.label); });

namespace {
// The first loader: it notes its start and end and runs until the test lets it go (or its
// folder goes).
const char* const kHeldLoader = "echo start1 >> runs.txt\n"
                                "while [ ! -e release ] && [ -e runs.txt ]; do sleep 0.01; done\n"
                                "echo end1 >> runs.txt\n";

// Loaders that run the program in turns, whichever process started them.
class LoaderAcrossARestartTest : public HandOverTest {
protected:
    void SetUp() override
    {
        HandOverTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be looked for
        // here before going on.
        if (IsSkipped())
            return;
        std::string whyNot;
        if (!EnterIsolatedNetwork(whyNot))
            GTEST_SKIP() << "needs a network namespace for the fixed sync ports 8001 and 8002, refused here: " << whyNot;
        WriteSoundFiles();
        // The quick intervals, with room for the wait for the first loader.
        std::string timeouts = kQuickTimeouts;
        // 18 is the length of "ExecuteRetries=100". The text must match kQuickTimeouts: if that
        // value changes, find returns npos and replace throws.
        timeouts.replace(timeouts.find("ExecuteRetries=100"), 18, "ExecuteRetries=600");
        m_folder.WriteFile("Parlour_Timeouts.vkn", timeouts);
        m_folder.MakeFolder("listener");
        ASSERT_NO_FATAL_FAILURE(PackScript("load1.zip", "Load1.bat", kHeldLoader));
        ASSERT_NO_FATAL_FAILURE(PackScript("load2.zip", "Load2.bat", "echo second >> runs.txt\n"));
    }
    void TearDown() override
    {
        // Lets a held loader finish even when a test stopped halfway, and does so before the base
        // class clears up.
        m_folder.WriteFile("release", "");
        HandOverTest::TearDown();
    }

    void PackScript(const std::string& archive, const std::string& entry, const std::string& text)
    {
        m_folder.WriteFile("listener/" + entry, text);
        QProcess pack;
        pack.setWorkingDirectory(QString::fromStdString(m_folder.PathOf("listener")));
        // -m moves the script into the archive, leaving just the package in the listener folder.
        // Running in that folder keeps the entry a bare file name.
        pack.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-m"), QString::fromStdString(archive),
                                           QString::fromStdString(entry)});
        ASSERT_TRUE(pack.waitForFinished(30000) && pack.exitCode() == 0) << pack.readAllStandardError().toStdString();
    }

    // Presses "Sync Dataset" on the running program with a listener that plays steps after the
    // client's identification.
    void StartSync(SyncListenerProcess& listener, const std::string& steps)
    {
        std::string error;
        ASSERT_TRUE(listener.Start("udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\n"
                                   "expect-match IDENTIFY_2\\|.*\n" + steps,
                                   m_folder.Path(), error))
            << error;
        // Pressed last, since the listener must be ready before the client calls for it. The main
        // window has to be up already.
        ASSERT_TRUE(m_display.PressKey(kMain, QStringLiteral("space"))) << "Sync Dataset";
    }

    // The user cancels the sync while its loader runs; the loader runs on.
    void SyncLeavingItsLoaderRunning()
    {
        SyncListenerProcess listener;
        // After the keep-alive the script expects nothing but the close, which the cancelled sync
        // brings about.
        ASSERT_NO_FATAL_FAILURE(StartSync(listener, "serve listener/load1.zip load1.zip Batch\\x20File 100000\n"
                                                    "expect MORE_DATA|\nsend KEEP_ALIVE_NO_MILK\nexpect-close\n"));
        // The key must wait for runs.txt: pressed earlier, it would cancel the sync before its
        // loader had started.
        ASSERT_TRUE(WaitFor([&] { return m_folder.Exists("runs.txt"); }, 30000)) << "the loader runs";
        ASSERT_TRUE(m_display.PressKey(kMain, QStringLiteral("space"))) << "Cancel Sync";
        EXPECT_EQ(listener.Verdict(60000), "PASS") << listener.Record();
        // The end of the sync deletes what it received.
        ASSERT_TRUE(WaitFor([&] { return !m_folder.Exists("Load1.bat"); }, 60000)) << "the sync has ended";
        // No end1 yet, so the loader is still held. The next sync proves nothing without this,
        // hence an ASSERT.
        ASSERT_EQ(m_folder.ReadFile("runs.txt"), "start1\n");
    }

    // A sync of the program now running brings a loader: it starts only once the first has ended.
    void SyncWhoseLoaderWaitsForTheFirst()
    {
        SyncListenerProcess listener;
        // PROCESSED_FILES| can come only after the second loader has run, so the listener's
        // verdict depends on the first one being released.
        ASSERT_NO_FATAL_FAILURE(StartSync(listener, "serve listener/load2.zip load2.zip Batch\\x20File 100000\n"
                                                    "expect MORE_DATA|\nsend KEEP_ALIVE_NO_MILK\n"
                                                    "expect PROCESSED_FILES|\nsend REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n"));
        // The keep-alive in the record marks the point where the second package has been delivered
        // and its loader is due.
        ASSERT_TRUE(WaitFor([&] { return listener.Record().find("KEEP_ALIVE_NO_MILK") != std::string::npos; }, 30000));
        // Room for a loader that does not wait to start before the first one is let go.
        WaitFor([&] { return m_folder.ReadFile("runs.txt").find("second") != std::string::npos; }, 2000);
        // The result of the wait above is ignored on purpose: running out of its 2 s is the
        // expected case. Creating this file ends the first loader's loop.
        m_folder.WriteFile("release", "");
        EXPECT_EQ(listener.Verdict(60000), "PASS") << listener.Record();
        // The order of the lines is the proof. A loader that did not wait would give
        // "start1\nsecond\nend1\n".
        EXPECT_EQ(m_folder.ReadFile("runs.txt"), "start1\nend1\nsecond\n") << "two loaders must never run at once";
    }
};
}

// Sync 1 leaves its loader running, sync 2 brings an update, the new program's sync 3 a loader.
TEST_F(LoaderAcrossARestartTest, TheNewProgramsLoaderWaitsForOneTheProgramBeforeTheUpdateLeftRunning)
{
    ASSERT_NO_FATAL_FAILURE(PackUpdate());
    QProcess& running = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    ASSERT_NO_FATAL_FAILURE(SyncLeavingItsLoaderRunning());
    {
        // The block ends this listener before the next sync starts its own on the same fixed
        // ports.
        SyncListenerProcess listener;
        ASSERT_NO_FATAL_FAILURE(StartSync(listener, "serve listener/update.zip update.zip Software\\x20Update 100000\n"
                                                    "expect END_SYNC|SOFTWARE_UPDATE\nexpect-close\n"));
        ASSERT_TRUE(WaitForWindow(kBox)) << "the update's notice";
        ASSERT_TRUE(AnswerUntilExit(running, kBox));
        EXPECT_EQ(listener.Verdict(60000), "PASS") << listener.Record();
    }
    pid_t postUpdate = 0;
    ASSERT_TRUE(WaitFor([&] { return (postUpdate = FindProcess(m_exe, {QStringLiteral("-post-update")})) != 0; }, 60000));
    // From here a failing ASSERT leaves the test early, and the guard still ends the new program.
    // The ASSERT above ensures that the id is not 0.
    const auto stop = qScopeGuard([&] {
        kill(postUpdate, SIGTERM);
        EXPECT_TRUE(WaitFor([&] { return IsGone(postUpdate); }, 60000));
    });
    ASSERT_TRUE(WaitForWindow(kMain)) << "the new program runs";
    EXPECT_EQ(InstalledVersion(), std::optional<std::string>("11.5.301"));
    // The loader still held was started by the old program, so the new one has to learn of it from
    // something that outlasts a process.
    SyncWhoseLoaderWaitsForTheFirst();
}

TEST_F(LoaderAcrossARestartTest, AProgramStartedAgainWaitsForTheLoaderTheEndedOneLeftRunning)
{
    QProcess& first = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    ASSERT_NO_FATAL_FAILURE(SyncLeavingItsLoaderRunning());
    // Ends the program while its loader runs on, so the next start meets a loader it did not
    // launch, this time without an update in between.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    SyncWhoseLoaderWaitsForTheFirst();
}
