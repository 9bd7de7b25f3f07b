#include "app/CMobile_VantryApp.h"

#include "app/UpdateHandOver.h"
#include "settings/VantryNames.h"
#include "setup/CSetupInfoDlg.h"
#include "sync/CMobile_VantryDlg.h"

#include "Cp1252.h"
#include "ExeDir.h"
#include "MessageBox.h"
#include "StagedFile.h"

CMobile_VantryApp theApp;

CMobile_VantryApp::CMobile_VantryApp() : m_hMutex(kInstanceLockName) {}

bool CMobile_VantryApp::InitInstance(const std::string& commandLine)
{
    std::string updateNotInstalled;
    if (commandLine == kPostUpdateOption)
        updateNotInstalled = PostUpdate(GetExeDirFsName());
    if (!TakeInstanceLock())
        return false;
    // The parlour was told the update would be installed: it learns once that it was not.
    if (!updateNotInstalled.empty())
        ShowBox(Utf8ToCp1252(updateNotInstalled), BoxIcon::Exclamation, BoxButtons::Ok, kProgramTitle);
    LoadLookupSettings();
    if (!LoadSettings() && !RunSetup())
        return false;
    // Unpacks that a kill cut short left their temporary files; no other copy can be unpacking now.
    StagedFile::RemoveLeftovers(GetExeDirFsName());
    CMobile_VantryDlg dlg;
    dlg.DoModal();
    return false;
}

// Only another running instance is "already running"; a lock that cannot be made is a failure
// of its own, named with its file and the system's reason, and the program ends with code 1.
bool CMobile_VantryApp::TakeInstanceLock()
{
    if (m_hMutex.Acquire())
        return true;
    if (m_hMutex.Failure().empty()) {
        ShowBox("The Corvane Vantry application is already running.", BoxIcon::Plain, BoxButtons::Ok, kProgramTitle);
        return false;
    }
    m_nExitCode = 1;
    ShowBox("The Corvane Vantry application cannot start: " + Utf8ToCp1252(m_hMutex.Failure()) + ".", BoxIcon::Stop,
            BoxButtons::Ok, kProgramTitle);
    return false;
}

// The first-run questions; false when the user cancels, and nothing is written then.
bool CMobile_VantryApp::RunSetup()
{
    CSetupInfoDlg setup;
    if (setup.DoModal() != QDialog::Accepted)
        return false;
    m_strParlourType = setup.GetParlourType();
    m_strUserNo = setup.GetUserNo();
    m_str3G = setup.m_b3G ? QStringLiteral("1") : QStringLiteral("0");
    m_strAddress = setup.GetAddress();
    SaveSettings();
    return true;
}
