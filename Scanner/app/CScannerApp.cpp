/*
 * Runs the program from its argument text to the end of the role dialog. InitInstance reads the
 * options first, since accounts mode decides how configuration and suppliers are obtained, and
 * then opens the dialog that -L, -B or neither selects. The results stay in the application
 * object, which other code reaches through GetScannerApp. The lock file is made late in start-up
 * and removed by RemoveLockFile, at the latest in the destructor.
 */
#include "app/CScannerApp.h"

#include "suppliers/CBase_ADO.h"
#include "Cp1252.h"
#include "store/DocumentStore.h"
#include "MessageBox.h"
#include "ExeDir.h"
#include "Profile.h"
#include "StagedFile.h"
#include "app/RoleDialogFactory.h"
#include "app/ScannerConfig.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>

#include <unistd.h>

#include <limits>
#include <vector>

namespace {
// Set by the constructor, so it has to be defined above theApp, whose construction already writes
// it.
CScannerApp* currentApp = nullptr;
}

CScannerApp theApp;

CScannerApp& GetScannerApp()
{
    return currentApp ? *currentApp : theApp;
}

namespace {
// Cuts text at every delimiter; runs of delimiters count as one cut and no token is empty.
std::vector<std::string> Tokenize(const std::string& text, char delimiter)
{
    // Cutting "--P:8010 " at '-' gives the single token "P:8010 "; callers may read a token's
    // first character without testing for empty.
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(delimiter, pos);
        if (start == std::string::npos)
            break;
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        tokens.push_back(text.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

// Base-10 strtol over the whole field: an optional sign and digits only, clamped to the
// 32-bit range as the Windows C library's long is. An empty field is 0.
bool ParseWholeNumber(const std::string& field, int32_t& value)
{
    if (field.empty()) {
        value = 0;
        return true;
    }
    size_t i = 0;
    const bool negative = field[0] == '-';
    if (field[0] == '+' || field[0] == '-')
        i = 1;
    // A sign with no digit after it is not a number.
    if (i == field.size())
        return false;
    int64_t magnitude = 0;
    // The limit is 2147483648, one above the largest int32_t, because the negative range reaches
    // one further.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        // Clamping at each digit keeps the 64-bit product from overflowing however long the field
        // is. "99999999999" ends as 2147483647, and with a minus as -2147483648.
        magnitude = std::min(magnitude * 10 + (field[i] - '0'), kLimit);
    }
    if (negative)
        value = static_cast<int32_t>(-magnitude);
    else
        value = static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
    return true;
}

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}
}

CScannerApp::CScannerApp()
{
    currentApp = this;
}

CScannerApp::~CScannerApp()
{
    // A temporary application object hands the role back to theApp, so GetScannerApp does not
    // return a destroyed one.
    if (currentApp == this)
        currentApp = &theApp;
    RemoveLockFile();
}

void CScannerApp::RemoveLockFile()
{
    // m_bLockWritten is set only once this object has opened the file, so a path that could not be
    // opened is not deleted. It also makes a second call do nothing.
    if (m_strLockFile.empty() || !m_bLockWritten)
        return;
    m_lockStream.close();
    unlink(ToFsName(m_strLockFile).c_str());
    m_bLockWritten = false;
}

// Both results are cleared first, so after a failed search they hold 0 and empty text. For key
// "P", "-P:8010 -S:1" is cut into "P:8010 " and "S:1"; the field "P" is no number, and the next
// one gives 8010.
bool CScannerApp::GetOption(std::string commandLine, std::string key, bool asString)
{
    m_nOptionValue = 0;
    m_strOptionValue.clear();
    if (key.empty() || !Contains(commandLine, ("-" + key).c_str()))
        return false;

    const std::vector<std::string> tokens = Tokenize(commandLine, '-');
    // The first token that starts with the key's first letter decides alone; later ones are not
    // looked at.
    const auto deciding = std::find_if(tokens.begin(), tokens.end(),
                                       [&](const std::string& t) { return t[0] == key[0]; });
    if (deciding == tokens.end())
        return false;

    for (const std::string& field : Tokenize(*deciding, ':')) {
        if (!asString) {
            int32_t number;
            if (ParseWholeNumber(TrimWhite(field), number)) {
                m_nOptionValue = number;
                return true;
            }
        } else if (field == key) {
            // The value is taken from the whole token, not from the next field, so colons inside
            // it survive: "K:a:b" gives "a:b". A bare "K" counts as found, with empty text.
            const std::string token = TrimWhite(*deciding);
            const size_t skip = key.size() + 1;
            m_strOptionValue = token.size() > skip ? token.substr(skip) : std::string();
            return true;
        }
    }
    return false;
}

void CScannerApp::ReadOptions(const std::string& argumentText)
{
    // Defaults go in before the search, because an option that is not found leaves its member
    // untouched.
    m_nPort = 8010;
    m_nScanning = 300;
    m_bSimplex = false;
    m_bMaximise = false;
    m_strLockFile.clear();

    m_bAccountsMode = Contains(argumentText, "-A");
    if (GetOption(argumentText, "P", false))
        m_nPort = m_nOptionValue;
    if (GetOption(argumentText, "S", false))
        m_bSimplex = m_nOptionValue != 0;
    if (GetOption(argumentText, "D", false))
        m_nScanning = m_nOptionValue;
    if (GetOption(argumentText, "N", true))
        m_strUserFolder = m_strOptionValue;
    if (GetOption(argumentText, "K", true))
        m_strLockFile = m_strOptionValue;
    m_bMaximise = Contains(argumentText, "-M");
}

void CScannerApp::CheckMonitors()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The flag is only ever raised here; a later call with one screen does not clear it.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            m_bSecondMonitor = true;
}

bool CScannerApp::InitInstance(const std::string& argumentText)
{
    // Where the original shut OLE down: every way out of start-up gives up the database.
    const auto shutDown = qScopeGuard(CBase_ADO::Shutdown);
    SetProfileKey("Local AppWizard-Generated Applications");
    ReadOptions(argumentText);
    InitFolders();

    if (!ReadScannerConfig(*this)) {
        ShowBox("Failed to read Scanner.VKN", BoxIcon::Stop, BoxButtons::Ok);
        return false;
    }
    if (!LoadSuppliers()) {
        ShowBox("Failed to load Suppliers", BoxIcon::Stop, BoxButtons::Ok);
        return false;
    }
    CheckMonitors();
    // Writes that a kill cut short left their temporary files beside the program.
    StagedFile::RemoveLeftovers(GetExeDirFsName(), false);
    // Comes after the configuration and supplier checks, so a start that fails there leaves no
    // lock file behind.
    CreateLockFile(*this);
    RunRoleDialog(argumentText);
    return false;
}

void CScannerApp::RunRoleDialog(const std::string& argumentText)
{
    // -L is tested before -B and wins when both are given.
    ScannerRole role = ScannerRole::DocumentScanner;
    if (Contains(argumentText, "-L")) {
        m_bHostMode = true;
        role = ScannerRole::InvoiceLinker;
    } else if (Contains(argumentText, "-B")) {
        m_bHostMode = true;
        role = ScannerRole::InvoiceBrowser;
    } else {
        m_bHostMode = false;
        ReadLastScanner(*this);
        if (!m_bSecondMonitor)
            ShowBox("Secondary monitor not detected. Running on main monitor only", BoxIcon::Information,
                    BoxButtons::Ok);
    }

    // The dialog is destroyed at the end of this statement, before InitInstance's guard shuts the
    // database down.
    CreateRoleDialog(role)->exec();
}
