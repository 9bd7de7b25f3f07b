#include "BrowserFixture.h"

#include "FreePort.h"

#include <QFile>
#include <QProcess>

namespace {
// One run of the host-peer program against the port; its exit status, 0 when every step held.
int RunHost(const QString& port, const QStringList& steps, std::string& output)
{
    QProcess host;
    host.start(QStringLiteral(HOST_PEER_EXE), QStringList {QStringLiteral("--port"), port} + steps);
    if (!host.waitForFinished(20000))
        return -1;
    output = host.readAllStandardOutput().toStdString() + host.readAllStandardError().toStdString();
    return host.exitCode();
}
}

// The built Scanner run as the Invoice Browser on the Jet fixture: a host shows an invoice and
// lets go, a second host is greeted and closes the program.
TEST(BrowserProcess, TwoHostsInTurnThroughTheRealProgram)
{
    TempProgramFolder folder;
    const QString exe = QString::fromStdString(folder.CopyExecutable(SCANNER_EXE));
    folder.MakeFolder("Data");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/suppliers.mdb"),
                            QString::fromStdString(folder.PathOf("Data/Farm.mdb"))));
    folder.WriteFile("Scanner.Vkn", "Data\\Farm.mdb");
    const std::string invoice = "Scanned Documents/Processed/1-OBrien Feeds/INV 7";
    folder.MakeFolder(invoice);
    WriteTestPage(folder.PathOf(invoice + "/2024-03-05 09-07-03-001.tif"));

    const QString port = QString::number(FreePort());
    QProcess scanner;
    scanner.setWorkingDirectory(QString::fromStdString(folder.Path()));
    scanner.start(exe, {QStringLiteral("-B"), QStringLiteral("-P:") + port});
    ASSERT_TRUE(scanner.waitForStarted(5000));

    std::string output;
    EXPECT_EQ(RunHost(port, {"--expect", "CONNECTED:", "SET_INVOICE:1,INV 7", "--sleep", "300", "DISCONNECT"}, output),
              0)
        << output;
    EXPECT_EQ(RunHost(port, {"--expect", "CONNECTED:", "CLOSE_DOWN"}, output), 0) << output;
    ASSERT_TRUE(scanner.waitForFinished(10000));
    EXPECT_EQ(scanner.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(folder.Exists("scan.lck"));
}
