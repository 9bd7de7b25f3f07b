/*
 * Drives the sync dialog inside the test process while the listener and the lookup service run as
 * child processes. A test may first adjust m_timeouts, write lookup settings and start the
 * services; MakeDialog then writes the timeouts file and builds the dialog. RunSync clicks the
 * button, pumps events until the dialog's progress flag clears and returns the operation line. The
 * parlour settings live in the global theApp, so the constructor sets them anew for each test.
 */
#include "SyncDialogFixture.h"

#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "EventPump.h"
#include "FarmVersion.h"
#include "IsolatedNetwork.h"

#include <QLabel>
#include <QPushButton>

#include <cstdlib>

SyncDialogFixture::SyncDialogFixture() : SyncDialogFixture(QStringLiteral("farm")) {}

SyncDialogFixture::SyncDialogFixture(const QString& folderName)
    : m_timeouts{
          {"FindListener", "20"}, {"ListenerDiscovery", "300"}, {"ConnectToListener", "20"},
          {"ConnectingToListener", "50"}, {"SendIdentify", "20"}, {"WaitingForData", "50"},
          {"ProcessFiles", "20"}, {"WaitingForExecute", "50"}, {"SendMilkData", "20"},
          {"ListenerRetries", "3"}, {"ConnectionRetries", "20"}, {"DataRetries", "100"},
          {"ExecuteRetries", "10"},
      },
      m_folder(folderName)
{
    // The lookup must reach the local service, never a proxy of the machine.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    theApp.m_strDatasetName = QStringLiteral("Farm1");
    theApp.m_strEnterpriseCode = QStringLiteral("ENT7");
    theApp.m_strParlourType = QStringLiteral("Herringbone");
    // Identify expects this as User_ID=42, without the leading zeros and the letter.
    theApp.m_strUserNo = QStringLiteral("0042x");
    theApp.m_strMilkFiles = QStringLiteral("Milk.dat");
    theApp.m_str3G = QStringLiteral("0");
    theApp.m_nUniqueId = 1234;
    theApp.m_strAddress = QString();
    theApp.LoadLookupSettings();
}

SyncDialogFixture::~SyncDialogFixture()
{
    // Members go in reverse order of declaration, so without this the lookup and listener
    // processes would be killed while the dialog still exists.
    m_dialog.reset();
}

void SyncDialogFixture::RequireIsolatedNetwork()
{
    std::string whyNot;
    // GTEST_SKIP returns from this function only; a test body that calls it directly goes on
    // unless it checks IsSkipped().
    if (!EnterIsolatedNetwork(whyNot))
        GTEST_SKIP() << "needs a network namespace for the fixed sync ports 8001 and 8002, refused here: " << whyNot;
}

void SyncDialogFixture::WriteTimeouts() const
{
    std::string text;
    for (const auto& [key, value] : m_timeouts)
        text += key + "=" + value + "\r\n";
    // The map sorts by key, so the file begins with "ConnectToListener=20" whatever the order in
    // the constructor.
    m_folder.WriteFile("Parlour_Timeouts.vkn", text);
}

void SyncDialogFixture::InstallProgram() const
{
    const std::string copy = m_folder.CopyExecutable(VANTRY_EXE);
    ASSERT_EQ(copy, m_folder.PathOf("Remote_Vantry"));
}

void SyncDialogFixture::WriteLookupSettings(const std::string& baseAddress, const std::string& key) const
{
    m_folder.WriteFile("Vantry_Lookup.vkn", "LookupBaseAddress=" + baseAddress + "\r\nLookupKey=" + key + "\r\n");
    // The constructor has already loaded the settings once, before this file was written, so they
    // are loaded again.
    theApp.LoadLookupSettings();
}

CMobile_VantryDlg& SyncDialogFixture::MakeDialog()
{
    // The file must be there before the constructor below reads it; a later change to m_timeouts
    // does not reach this dialog.
    WriteTimeouts();
    m_dialog = std::make_unique<CMobile_VantryDlg>();
    m_dialog->show();
    return *m_dialog;
}

void SyncDialogFixture::StartListener(const std::string& scenario)
{
    std::string error;
    ASSERT_TRUE(m_listener.Start(scenario, m_folder.Path(), error)) << error;
}

void SyncDialogFixture::StartLookup(const QStringList& arguments)
{
    std::string error;
    ASSERT_TRUE(m_lookup.Start(arguments, m_folder.Path(), error)) << error;
}

std::string SyncDialogFixture::RunSync(int timeoutMs)
{
    if (!m_dialog)
        MakeDialog();
    ClickSync();
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(WaitUntilSyncEnds(timeoutMs)) << "the sync still runs: " << OperationText();
    return OperationText();
}

void SyncDialogFixture::ClickSync()
{
    m_dialog->m_syncButton->click();
}

bool SyncDialogFixture::WaitUntilSyncEnds(int timeoutMs)
{
    return PumpUntil([this] { return !m_dialog->m_bSyncInProgress; }, timeoutMs);
}

std::string SyncDialogFixture::OperationText() const
{
    return m_dialog->m_operationText->text().toStdString();
}

std::string SyncDialogFixture::StatusText() const
{
    return m_dialog->m_statusText->text().toStdString();
}

std::string SyncDialogFixture::ButtonText() const
{
    return m_dialog->m_syncButton->text().toStdString();
}

std::string SyncDialogFixture::ListenerVerdict(int timeoutMs)
{
    const std::string verdict = m_listener.Verdict(timeoutMs);
    return verdict == "PASS" ? verdict : verdict + "\nrecord:\n" + m_listener.Record();
}

std::string SyncDialogFixture::Identify(const std::string& datasetField, const std::string& threeG) const
{
    // Apart from the two arguments and the version, these values repeat what the constructor puts
    // into theApp, so the two must change together.
    return "IDENTIFY_2|SyncType=PARLOUR|DatasetName=" + datasetField + "|User_ID=42|Parlour_Type=Herringbone"
        "|Enterprise_Code=ENT7|Parlour_AppVer=" FARM_VERSION_TEXT "|Unique_ID=1234|3G=" + threeG;
}
