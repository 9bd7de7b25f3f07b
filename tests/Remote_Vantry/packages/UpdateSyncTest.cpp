#include "PackageSyncFixture.h"

#include "sync/CMobile_VantryDlg.h"

#include "EventPump.h"
#include "ProcessEnd.h"
#include "RawZip.h"

#include <QPushButton>

#include <sys/stat.h>

namespace {
const char* const kNotice =
    "An update to the Corvane Vantry Software has been received.\r\n\r\n"
    "Please click OK to install the update and restart the Vantrys software.\r\n\r\n"
    "After the update has been installed you may continue with the normal Sync process.";

// The process end becomes a note, so the test sees what came before it.
class UpdateSyncTest : public PackageSyncFixture {
protected:
    void SetUp() override
    {
        PackageSyncFixture::SetUp();
        SetProcessEndHandler([this] { ++m_processEnds; });
    }
    void TearDown() override { SetProcessEndHandler({}); }

    int m_processEnds = 0;
};
}

TEST_F(UpdateSyncTest, UnpackedUpdateIsAnnouncedAndHandedOverAndTheProcessEnds)
{
    RequireIsolatedNetwork();
    // The update's first entry stands in for the new program: it notes how it was started.
    Package("update.zip", {{"Remote_Vantry", "#!/bin/sh\npwd > update-cwd.txt\necho \"$@\" > update-args.txt\n"},
                           {"Readme.txt", "new version"}});
    StartListener(Opening() + Serve("update.zip", "update.zip", "Software Update") +
                  "expect END_SYNC|SOFTWARE_UPDATE\nsilence 300\nclose\n");
    MakeDialog();
    m_dialog->m_syncButton->click();
    ASSERT_TRUE(PumpUntil([this] { return m_processEnds > 0; }, 15000)) << OperationText();
    EXPECT_EQ(m_processEnds, 1);
    ASSERT_EQ(m_boxes.Texts(), std::vector<std::string>{kNotice});
    EXPECT_EQ(m_boxes.Boxes().front().buttons, BoxButtons::Ok);

    struct stat st {};
    ASSERT_EQ(stat(m_folder.PathOf("__update/Remote_Vantry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(m_folder.ReadFile("__update/Readme.txt"), "new version");
    EXPECT_FALSE(m_folder.Exists("update.zip")) << "the update's archive goes once unpacked";
    ASSERT_TRUE(PumpUntil([this] { return m_folder.Exists("update-args.txt"); }, 5000));
    EXPECT_EQ(m_folder.ReadFile("update-args.txt"), "-pre-update\n");
    EXPECT_EQ(m_folder.ReadFile("update-cwd.txt"), m_folder.Path() + "\n") << "started from the program folder";
    EXPECT_EQ(ListenerVerdict(), "PASS") << "exactly END_SYNC|SOFTWARE_UPDATE, no MORE_DATA|";
}

TEST_F(UpdateSyncTest, UpdateThatCannotBeUnpackedEndsTheSyncAndKeepsItsArchive)
{
    RequireIsolatedNetwork();
    m_folder.WriteFile("listener/update.zip", RandomBytes(3000, 9));
    const std::string text =
        Sync(Opening() + Serve("update.zip", "update.zip", "Software Update") + "expect-close\n");
    EXPECT_EQ(text, "Failed up install software update.");
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(m_processEnds, 0);
    EXPECT_EQ(m_folder.ReadFile("update.zip"), m_folder.ReadFile("listener/update.zip"));
}

// Checked as "Remote_Vantry\0.txt", the entry would be created as the program in the update folder.
TEST_F(UpdateSyncTest, UpdateWhoseEntryNameHoldsANulIsRefused)
{
    RequireIsolatedNetwork();
    ASSERT_TRUE(WriteRawZip(m_folder.PathOf("listener/update.zip"),
                            {RawEntry(std::string("Remote_Vantry\0.txt", 18), "#!/bin/sh\ntouch ran\n", false)}));
    const std::string program = m_folder.ReadFile("Remote_Vantry");
    const std::string text =
        Sync(Opening() + Serve("update.zip", "update.zip", "Software Update") + "expect-close\n");
    EXPECT_EQ(text, "Failed up install software update.");
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(m_processEnds, 0);
    EXPECT_FALSE(m_folder.Exists("__update/Remote_Vantry"));
    EXPECT_EQ(m_folder.ReadFile("Remote_Vantry"), program);
}

TEST_F(UpdateSyncTest, ListenerClosingWhileTheNoticeIsOpenLeavesTheDataOfTheSync)
{
    RequireIsolatedNetwork();
    Package("herd.zip", {{"Herd.dat", "herd"}});
    Package("update.zip", {{"Remote_Vantry", "#!/bin/sh\ntrue\n"}});
    StartListener(Opening() + ServeAnswered("herd.zip", "herd.zip", "Data") +
                  Serve("update.zip", "update.zip", "Software Update") + "expect END_SYNC|SOFTWARE_UPDATE\nclose\n");
    bool herdWhileOpen = false;
    std::string textWhileOpen;
    // The notice stays open while the listener closes, as a user who has not pressed OK yet.
    SetBoxHandler([&](const std::string&, BoxIcon, BoxButtons, const std::string&) {
        PumpFor(2000);
        herdWhileOpen = m_folder.Exists("Herd.dat");
        textWhileOpen = OperationText();
        return IDOK;
    });
    MakeDialog();
    m_dialog->m_syncButton->click();
    ASSERT_TRUE(PumpUntil([this] { return m_processEnds > 0; }, 15000)) << OperationText();
    EXPECT_TRUE(herdWhileOpen) << "the sync was ended: " << textWhileOpen;
    EXPECT_NE(textWhileOpen, "The connection was terminated.");
    EXPECT_EQ(m_folder.ReadFile("Herd.dat"), "herd");
    EXPECT_EQ(ListenerVerdict(), "PASS");
}
