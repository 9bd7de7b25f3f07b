// A Scan that fails to start after a finished batch must leave no pane holding a page of the
// emptied page map: the pane commands then touch nothing, least of all the stored page files.
#include "ScannerDlgFixture.h"

#include "Cp1252.h"
#include "ExeDir.h"
#include "panes/CMainFrame.h"
#include "panes/CZoomablePreviewDoc.h"
#include "store/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <map>

namespace {
const TW_IDENTITY kOffice = MakeSource("FUJITSU", "Scanner", "PaperStream IP fi-6110dj");
// "12-" and this name make a folder name longer than any file system takes.
constexpr int32_t kLongNameSupplier = 12;
const std::string kLongName(260, 'L');

class FailedStartTest;

struct FailedStart {
    const char* name;
    // Makes the next start fail; the supplier to scan for.
    std::function<int32_t(FailedStartTest&)> arrange;
    bool folderMessage;
};

class FailedStartTest : public ScannerDlgFixture, public ::testing::WithParamInterface<FailedStart> {
protected:
    void SetUp() override
    {
        ScannerDlgFixture::SetUp();
        AddSuppliers();
        Supplier longName;
        longName.NAID = kLongNameSupplier;
        longName.NAUserRef = "LNG";
        longName.NABusName = kLongName;
        longName.NASeq = "LNG";
        StoreSupplier(m_app->m_suppliers, longName);
        ScriptSources({kOffice});
        OpenDialog();
    }

    void TearDown() override
    {
        SetExeDirOverride(FromFsName(m_folder.Path()));
        ScannerDlgFixture::TearDown();
    }

    // Every stored page of the supplier by path, with its bytes.
    std::map<std::string, std::string> StoredPages(int32_t id) const
    {
        std::map<std::string, std::string> pages;
        const std::string folder = FindSupplierFolder(m_app->GetUnprocessedDir(), id);
        for (const std::string& name : PagesIn(m_app->GetUnprocessedDir(), id)) {
            QFile file(QString::fromStdString(folder + "/" + name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            pages[name] = file.readAll().toStdString();
        }
        return pages;
    }

    // Rotate left, rotate right and smoothing, pressed on both panes as a user would.
    void PressPaneCommands()
    {
        for (int pane = 0; pane < CScannerDlg::kPaneCount; ++pane)
            for (int button = 0; button < CMainFrame::kCaptionButton; ++button)
                m_dlg->PaneFrame(pane)->GetButton(button)->click();
    }

public:
    void MakeBlanksADanglingLink()
    {
        const QString blanks = QString::fromStdString(m_app->GetBlanksDir());
        ASSERT_TRUE(QDir(blanks).removeRecursively());
        ASSERT_TRUE(QFile::link(QString::fromStdString(m_folder.PathOf("gone/Blanks")), blanks));
    }

    // The program folder moves to one whose manager library has no entry point.
    void LeaveOnlyAManagerWithoutEntry()
    {
        ASSERT_TRUE(m_otherProgramFolder.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(NO_ENTRY_DSM), m_otherProgramFolder.filePath("libtwaindsm.so")));
        SetExeDirOverride(FromFsName(m_otherProgramFolder.path().toStdString()));
    }

private:
    QTemporaryDir m_otherProgramFolder;
};

const FailedStart kFailedStarts[] = {
    {"BlanksFolderIsADanglingLink",
     [](FailedStartTest& test) {
         test.MakeBlanksADanglingLink();
         return 9;
     },
     true},
    {"SupplierFolderNameTooLong", [](FailedStartTest&) { return kLongNameSupplier; }, true},
    {"ManagerCannotBeLoaded",
     [](FailedStartTest& test) {
         test.LeaveOnlyAManagerWithoutEntry();
         return 9;
     },
     false},
};
}

TEST_P(FailedStartTest, PanesLetGoOfThePagesAndTheirCommandsChangeNoFile)
{
    ScriptPages("DDD");
    ScanFor(7);
    EndBatch();
    ASSERT_EQ(m_dlg->m_pageMap.size(), 3u);
    ASSERT_NE(m_dlg->PaneDocument(0)->m_pSourceImage, nullptr);
    const std::map<std::string, std::string> stored = StoredPages(7);
    ASSERT_EQ(stored.size(), 3u);

    const int32_t supplier = GetParam().arrange(*this);
    ASSERT_FALSE(HasFatalFailure());
    PressScan(supplier);

    ASSERT_TRUE(m_dlg->isEnabled()) << "the batch must not have started";
    EXPECT_EQ(m_boxes.Texts().size(), GetParam().folderMessage ? 1u : 0u);
    EXPECT_TRUE(m_dlg->m_pageMap.empty());
    for (int pane = 0; pane < CScannerDlg::kPaneCount; ++pane) {
        EXPECT_EQ(m_dlg->PaneDocument(pane)->m_pSourceImage, nullptr) << "pane " << pane;
        EXPECT_EQ(m_dlg->PaneDocument(pane)->m_pDisplayImage, nullptr) << "pane " << pane;
        EXPECT_TRUE(m_dlg->PaneCaption(pane).empty()) << "pane " << pane;
    }
    EXPECT_EQ(m_dlg->m_lcPages->topLevelItemCount(), 0) << "no row may stand for a page that is gone";

    PressPaneCommands();
    EXPECT_EQ(StoredPages(7), stored);
}

INSTANTIATE_TEST_SUITE_P(AfterABatch, FailedStartTest, ::testing::ValuesIn(kFailedStarts),
                         [](const ::testing::TestParamInfo<FailedStart>& info) { return info.param.name; });
