/*
 * Runs the built program and a scripted peer as two separate processes and judges them by exit
 * state and by the files they leave. The temporary folder is laid out first with a database, the
 * settings file naming it, and two pages for one supplier. The scanner process then starts on a
 * free port, and the peer holds the conversation on that port and ends it. File checks come last,
 * once both processes are gone, so no move can still be under way.
 */
#include "LinkerFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// The built Scanner run as the Invoice Linker on the Jet fixture, driven by the host-peer program.
TEST(LinkerProcess, TheHostPeerLinksAPageThroughTheRealProgram)
{
    TempProgramFolder folder;
    const QString exe = QString::fromStdString(folder.CopyExecutable(SCANNER_EXE));
    folder.MakeFolder("Data");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/suppliers.mdb"),
                            QString::fromStdString(folder.PathOf("Data/Farm.mdb"))));
    // The path is relative and written with a backslash, so the program itself must resolve it to
    // Data/Farm.mdb inside the temporary folder.
    folder.WriteFile("Scanner.Vkn", "Data\\Farm.mdb");
    const std::string pages = "Scanned Documents/Unprocessed/1-OBrien Feeds";
    folder.MakeFolder(pages);
    WriteTestPage(folder.PathOf(pages + "/2024-03-05 09-07-03-001.tif"));
    WriteTestPage(folder.PathOf(pages + "/2024-03-05 09-07-03-002.tif"));

    const QString port = QString::number(FreePort());
    QProcess scanner;
    scanner.setWorkingDirectory(QString::fromStdString(folder.Path()));
    scanner.start(exe, {QStringLiteral("-L"), QStringLiteral("-P:") + port});
    ASSERT_TRUE(scanner.waitForStarted(5000));

    // The arguments are the conversation in order. The expected due date 05032024 matches the date
    // in the page names, 2024-03-05, written day, month, year.
    QProcess host;
    host.start(QStringLiteral(HOST_PEER_EXE),
               {QStringLiteral("--port"), port, QStringLiteral("--expect"), QStringLiteral("CONNECTED:"),
                QStringLiteral("SET_SUPPLIER:1"), QStringLiteral("--expect"),
                QStringLiteral("CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1"), QStringLiteral("--expect"),
                QStringLiteral("CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1"), QStringLiteral("PRE_COMMIT_LINKS"),
                QStringLiteral("--expect"), QStringLiteral("DUE_DATE:05032024"), QStringLiteral("SET_INVOICE_ID:INV 7"),
                QStringLiteral("COMMIT_LINKS"), QStringLiteral("--expect"), QStringLiteral("LINK_COMPLETE"),
                QStringLiteral("CLOSE_DOWN")});
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardOutput().toStdString()
                                  << host.readAllStandardError().toStdString();
    // Nothing here kills the scanner, so it has to end by itself after CLOSE_DOWN.
    ASSERT_TRUE(scanner.waitForFinished(10000));
    EXPECT_EQ(scanner.exitStatus(), QProcess::NormalExit);

    EXPECT_TRUE(folder.Exists("Scanned Documents/Processed/1-OBrien Feeds/INV 7/2024-03-05 09-07-03-001.tif"));
    // The second page was never committed and must stay where it was.
    EXPECT_TRUE(folder.Exists(pages + "/2024-03-05 09-07-03-002.tif"));
}
