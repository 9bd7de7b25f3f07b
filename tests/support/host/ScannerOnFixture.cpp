/*
 * Runs the real Scanner program against a copy of the database fixture and lets a separate host
 * program talk to it. The constructor lays out the folder and picks the port that Start and
 * RunHost both pass on, so the two processes meet there.
 */
#include "ScannerOnFixture.h"

#include "FreePort.h"

#include <QFile>

#include <stdexcept>

// m_exe is filled from m_folder, which works because m_folder is declared first.
ScannerOnFixture::ScannerOnFixture()
    : m_exe(QString::fromStdString(m_folder.CopyExecutable(SCANNER_EXE))), m_port(QString::number(FreePort()))
{
    m_folder.MakeFolder("Data");
    if (!QFile::copy(QStringLiteral(FIXTURES_DIR "/suppliers.mdb"),
                     QString::fromStdString(m_folder.PathOf("Data/Farm.mdb"))))
        throw std::runtime_error("cannot copy the database fixture");
    m_folder.WriteFile("Scanner.Vkn", "Data\\Farm.mdb");
    m_scanner.setWorkingDirectory(QString::fromStdString(m_folder.Path()));
}

ScannerOnFixture::~ScannerOnFixture()
{
    if (m_scanner.state() != QProcess::NotRunning) {
        m_scanner.kill();
        m_scanner.waitForFinished(60000);
    }
}

bool ScannerOnFixture::Start(const QString& roleSwitch)
{
    m_scanner.start(m_exe, {roleSwitch, QStringLiteral("-P:") + m_port});
    return m_scanner.waitForStarted(60000);
}

int ScannerOnFixture::RunHost(const QStringList& steps, std::string& output)
{
    QProcess host;
    host.start(QStringLiteral(HOST_PEER_EXE), QStringList {QStringLiteral("--port"), m_port} + steps);
    // On a time-out output stays untouched, and the host process is killed as its QProcess goes
    // out of scope.
    if (!host.waitForFinished(60000))
        return -1;
    output = host.readAllStandardOutput().toStdString() + host.readAllStandardError().toStdString();
    return host.exitCode();
}

bool ScannerOnFixture::WaitForNormalExit()
{
    // A non-zero exit code still counts as normal; a crash does not.
    return m_scanner.waitForFinished(60000) && m_scanner.exitStatus() == QProcess::NormalExit;
}
