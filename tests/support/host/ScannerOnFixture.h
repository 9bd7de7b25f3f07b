#pragma once

#include "TempProgramFolder.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// The built Scanner copied into a temporary program folder with the Jet fixture as its database,
// run in a host-driven role on a free port, and the host-peer program run against it.
class ScannerOnFixture {
public:
    ScannerOnFixture();
    ~ScannerOnFixture();

    // Starts Scanner with the role switch (e.g. "-L") and the port; false when it did not start.
    bool Start(const QString& roleSwitch);
    // One host-peer run of steps against the port; its exit status (0 when every step held), -1 on time-out.
    int RunHost(const QStringList& steps, std::string& output);
    // Waits for Scanner to end; true when it ended normally.
    bool WaitForNormalExit();

    TempProgramFolder m_folder;

private:
    QString m_exe;
    QString m_port;
    QProcess m_scanner;
};
