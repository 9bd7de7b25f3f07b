#pragma once

#include "settings/LookupSettings.h"
#include "settings/ParlourSettings.h"

#include "SingleInstanceLock.h"

#include <string>

// The application object: start-up in one of its roles, and the settings every part of the
// program reads for the life of the process.
class CMobile_VantryApp : public ParlourSettings {
public:
    CMobile_VantryApp();

    // Start-up after the pre-update role has been ruled out (that role runs without a Qt
    // application, see main): the post-update clean-up when asked for, then the single-instance
    // guard, the settings or the setup dialog, and the main dialog until it closes. False on every
    // path, as the program then ends.
    bool InitInstance(const std::string& commandLine);

    // The process's exit code once InitInstance has returned: 0, or 1 when the single-instance
    // lock could not be made.
    int ExitCode() const { return m_nExitCode; }

    const LookupSettings& GetLookupSettings() const { return m_lookup; }
    // Reads Vantry_Lookup.vkn; start-up does it once, and the lookup keeps what it read.
    void LoadLookupSettings() { m_lookup = ReadLookupSettings(); }

    // Held until the process ends.
    SingleInstanceLock m_hMutex;

private:
    bool TakeInstanceLock();
    bool RunSetup();

    LookupSettings m_lookup;
    int m_nExitCode = 0;
};

extern CMobile_VantryApp theApp;
