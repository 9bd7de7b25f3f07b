/*
 * Supplies the scripts and packages for tests that run a whole sync against a scripted listener.
 * The static functions return script text that a test joins in the order of the exchange, while
 * Package and the functions built on it write the archives that this text names into listener/ of
 * the program folder. Sync then starts the listener, runs the dialog's sync and takes the verdict.
 * Packages have to be written before the listener is asked to serve them.
 */
#include "PackageSyncFixture.h"

#include "sync/CMobile_VantryDlg.h"

#include "CUnzipper.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <fstream>
#include <random>

// Runs before any test body, so the timeouts are set before a test makes its dialog and listener/
// exists before the first Package call.
PackageSyncFixture::PackageSyncFixture(const QString& folderName) : SyncDialogFixture(folderName)
{
    m_timeouts["WaitingForData"] = "10";
    m_timeouts["ProcessFiles"] = "20";
    m_timeouts["WaitingForExecute"] = "20";
    m_timeouts["ExecuteRetries"] = "250";
    m_timeouts["DataRetries"] = "300";
    m_folder.MakeFolder("listener");
}

void PackageSyncFixture::SetUp()
{
    // The identification reads the program's version from its file.
    InstallProgram();
}

// The order is fixed: the program broadcasts, hears the reply, connects and sends its
// identification. The last step is a regular expression, hence the escaped bar, and accepts any
// text after IDENTIFY_2.
std::string PackageSyncFixture::Opening()
{
    // The listener's own wait limit (a minute) holds for every step: on a loaded machine the
    // program may take many seconds for a step that takes milliseconds alone.
    return "udp-expect HELLO-ZELVO\n"
           "udp-reply HELLO-MOBILE\n"
           "accept\n"
           "expect-match IDENTIFY_2\\|.*\n";
}

std::string PackageSyncFixture::Serve(const std::string& file, const std::string& name, const std::string& type,
                                      int chunk)
{
    std::string escapedType = type;
    // A step's fields are separated by spaces, so "Batch File" must become Batch\x20File to stay
    // one field. file and name are not escaped and may hold no space.
    for (size_t at = escapedType.find(' '); at != std::string::npos; at = escapedType.find(' '))
        escapedType.replace(at, 1, "\\x20");
    return "serve listener/" + file + " " + name + " " + escapedType + " " + std::to_string(chunk) + "\n";
}

// MORE_DATA is the answer to a refused package too, so this pair of steps does not show that the
// unpacking worked.
std::string PackageSyncFixture::ServeAnswered(const std::string& file, const std::string& name,
                                              const std::string& type, int chunk)
{
    return Serve(file, name, type, chunk) + "expect MORE_DATA|\n";
}

std::string PackageSyncFixture::Package(const std::string& file, const std::vector<ZipEntryPlan>& entries) const
{
    const std::string path = m_folder.PathOf("listener/" + file);
    // EXPECT rather than ASSERT, which would need a function returning void. Writing to the same
    // name again replaces the archive, as PackageOfSize needs.
    EXPECT_TRUE(WriteZip(path, entries)) << path;
    return path;
}

std::string PackageSyncFixture::PackageOfSize(const std::string& file, const std::string& entry, size_t size) const
{
    ZipEntryPlan plan{entry, RandomBytes(size, 11)};
    // Stored, not deflated: the archive is then its content plus an overhead that does not depend
    // on the content. The first archive measures that overhead and the second is shortened by it.
    // With an overhead of 120, a size of 25000 would take 24880 bytes of content. size must be
    // larger than the overhead, since the subtraction is unsigned.
    plan.stored = true;
    const std::string path = Package(file, {plan});
    const size_t overhead = static_cast<size_t>(QFileInfo(QString::fromStdString(path)).size()) - size;
    plan.content = RandomBytes(size - overhead, 11);
    Package(file, {plan});
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).size(), static_cast<qint64>(size));
    return path;
}

std::string PackageSyncFixture::Script(const std::string& file, const std::string& entry, const std::string& text) const
{
    return Package(file, {{entry, text}});
}

std::string PackageSyncFixture::Sync(const std::string& scenario, int timeoutMs)
{
    StartListener(scenario);
    const std::string text = RunSync(timeoutMs);
    // Taken after the sync has ended, because the script's last steps wait for the program to
    // close.
    EXPECT_EQ(ListenerVerdict(), "PASS");
    return text;
}

std::string PackageSyncFixture::MilkSync(const std::string& upload)
{
    return Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
           "send KEEP_ALIVE_MILK\nupload-expect\npull 1 listener/" + upload +
           "\nsend REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";
}

std::string PackageSyncFixture::UploadedMilk(const std::string& upload) const
{
    CUnzipper unzipper;
    // A folder for each upload keeps the files of several syncs in one test apart.
    const std::string unpacked = "listener/" + upload + ".unpacked";
    EXPECT_TRUE(unzipper.OpenZip(m_folder.PathOf("listener/" + upload)));
    EXPECT_TRUE(unzipper.UnzipTo(m_folder.PathOf(unpacked)));
    return m_folder.ReadFile(unpacked + "/Milk.dat");
}

std::string PackageSyncFixture::RandomBytes(size_t size, unsigned seed)
{
    // The standard fixes this generator's sequence, so a size and seed give the same bytes in
    // every run and a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::string PackageSyncFixture::Escaped(const std::string& bytes)
{
    std::string escaped;
    // Unsigned, because a negative char would be widened and print as eight hex digits. Five chars
    // hold the backslash, the x, two digits and the NUL.
    for (unsigned char c : bytes) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        escaped += hex;
    }
    return escaped;
}

std::string PackageSyncFixture::ReceivedNames() const
{
    std::string names;
    for (const auto& [arrival, file] : m_dialog->ReceivedFileMap)
        names += std::to_string(arrival) + ":" + file.name.toStdString() + "/" + file.dataType.toStdString() + ";";
    return names;
}

std::string PackageSyncFixture::TemporaryFiles() const
{
    // The names begin with a dot, so they are listed only with QDir::Hidden. The result is empty
    // when nothing is left.
    const QStringList names = QDir(QString::fromStdString(m_folder.Path()))
                                  .entryList({QStringLiteral(".staged-*")}, QDir::Files | QDir::Hidden | QDir::System);
    return names.join(QLatin1Char(' ')).toStdString();
}
