/*
 * Runs whole syncs in which a scripted listener serves a software update, and checks whether the
 * dialog hands over to it or refuses it. An accepted update is unpacked into __update, announced
 * with a notice, acknowledged with END_SYNC|SOFTWARE_UPDATE and started with -pre-update, and the
 * process ends. A refused one shows no notice and leaves the operation text "Failed up install
 * software update." with the old program still running. Successful handovers are awaited through
 * m_processEnds, which the fixture's handler counts up; refusals are read from the text that Sync
 * returns.
 */
#include "PackageSyncFixture.h"

#include "sync/CMobile_VantryDlg.h"

#include "EventPump.h"
#include "ProcessEnd.h"
#include "ProgramImages.h"
#include "RawZip.h"

#include <QFile>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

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
        // The handler captures this, so TearDown must clear it before the fixture is destroyed;
        // otherwise a later process end would write to a dead object.
        SetProcessEndHandler([this] { ++m_processEnds; });
    }
    void TearDown() override { SetProcessEndHandler({}); }

    int m_processEnds = 0;
};

struct UnrunnableUpdate {
    // Becomes the test's name suffix, so it must be unique in the list and hold just letters,
    // digits or underscores.
    const char* label;
    std::vector<ZipEntryPlan> entries;
};

class UnrunnableUpdateTest : public UpdateSyncTest, public ::testing::WithParamInterface<UnrunnableUpdate> {};
}

// An update whose first entry cannot run here would end the program with nothing to follow it;
// one of another name would bring the old program back without a word.
TEST_P(UnrunnableUpdateTest, IsRefusedAsAFailedUpdateAndTheProgramCarriesOn)
{
    RequireIsolatedNetwork();
    InstallProgram();
    const std::string program = m_folder.ReadFile("Remote_Vantry");
    Package("update.zip", GetParam().entries);
    // No END_SYNC|SOFTWARE_UPDATE is scripted here: a refused update just gets its connection
    // closed, while the accepted ones below are acknowledged first.
    const std::string text =
        Sync(Opening() + Serve("update.zip", "update.zip", "Software Update") + "expect-close\n");
    EXPECT_EQ(text, "Failed up install software update.");
    // front() on an empty list would be undefined, but the streamed part of a gtest assertion runs
    // just when it fails, and then there is a text.
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts().front();
    EXPECT_EQ(m_processEnds, 0);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_folder.ReadFile("Remote_Vantry") == program) << "the program file changed";
    EXPECT_TRUE(m_folder.Exists("update.zip")) << "kept as an update that failed to unpack";
}

// Each row breaks one condition for starting the first entry. Five have content that cannot run: a
// folder, no bytes, half a program, another machine's program, text without #!. Two name an
// interpreter that does not exist; in the CRLF script the kernel reads up to the \n and looks for
// "/bin/sh\r". In the remaining two, bin/Remote_Vantry and Remote_Vantry.exe, the content could
// run but the entry's path is not exactly Remote_Vantry.
INSTANTIATE_TEST_SUITE_P(
    FirstEntries, UnrunnableUpdateTest,
    ::testing::Values(
        UnrunnableUpdate{"AFolder", {{"Remote_Vantry/", ""}, {"Remote_Vantry/Remote_Vantry", "#!/bin/sh\ntrue\n"}}},
        UnrunnableUpdate{"AnEmptyFile", {{"Remote_Vantry", ""}}},
        UnrunnableUpdate{"ATruncatedProgram", {{"Remote_Vantry", RealProgram().substr(0, RealProgram().size() / 2)}}},
        UnrunnableUpdate{"AProgramForAnotherMachine", {{"Remote_Vantry", ProgramForAnotherMachine()}}},
        UnrunnableUpdate{"TextJunk", {{"Remote_Vantry", "Remote Vantry 11.5.301 release notes\n"}}},
        UnrunnableUpdate{"AProgramBelowAFolder", {{"bin/Remote_Vantry", RealProgram()}}},
        UnrunnableUpdate{"AScriptWithCrLfLineEnds", {{"Remote_Vantry", "#!/bin/sh\r\ntrue\r\n"}}},
        UnrunnableUpdate{"AProgramWhoseInterpreterIsMissing",
                         {{"Remote_Vantry", ProgramWithInterpreter("/no/such/ld.so")}}},
        UnrunnableUpdate{"AProgramOfAnotherName", {{"Remote_Vantry.exe", "#!/bin/sh\ntrue\n"}}}),
    [](const ::testing::TestParamInfo<UnrunnableUpdate>& info) { return std::string(info.param.label); });

// A folder of the first entry's name used to stay in the update folder and fail every later update.
TEST_F(UpdateSyncTest, WhatAnEarlierUpdateLeftDoesNotBlockTheNext)
{
    RequireIsolatedNetwork();
    // Refused because the first entry is a folder, but unpacked far enough to leave that folder in
    // __update.
    Package("update.zip", {{"Remote_Vantry/", ""}, {"Remote_Vantry/Remote_Vantry", "#!/bin/sh\ntrue\n"}});
    EXPECT_EQ(Sync(Opening() + Serve("update.zip", "update.zip", "Software Update") + "expect-close\n"),
              "Failed up install software update.");
    ASSERT_TRUE(m_folder.Exists("__update/Remote_Vantry/Remote_Vantry"));
    // A link an earlier update left is removed, never followed.
    m_folder.MakeFolder("Herd");
    m_folder.WriteFile("Herd/Cows.dat", "cows");
    // The target is resolved from __update, so ../Herd is the Herd folder in the program folder.
    // Clearing __update through the link would delete Cows.dat.
    ASSERT_EQ(symlink("../Herd", m_folder.PathOf("__update/Herd").c_str()), 0);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_folder.PathOf("update.zip"))));

    // The next start of the program gets a good update.
    m_dialog.reset();
    Package("update.zip", {{"Remote_Vantry", "#!/bin/sh\necho \"$@\" > update-args.txt\n"}});
    StartListener(Opening() + Serve("update.zip", "update.zip", "Software Update") +
                  "expect END_SYNC|SOFTWARE_UPDATE\nclose\n");
    MakeDialog();
    m_dialog->m_syncButton->click();
    // The sync runs in the event loop, so the test has to pump it; a plain wait would stall the
    // sync.
    ASSERT_TRUE(PumpUntil([this] { return m_processEnds > 0; }, 60000)) << OperationText();
    // The new program is a separate process and may write its file after this one has reported its
    // end, hence a second wait.
    ASSERT_TRUE(PumpUntil([this] { return m_folder.Exists("update-args.txt"); }, 60000));
    EXPECT_EQ(m_folder.ReadFile("update-args.txt"), "-pre-update\n");
    EXPECT_FALSE(m_folder.Exists("__update/Herd"));
    EXPECT_EQ(m_folder.ReadFile("Herd/Cows.dat"), "cows");
    EXPECT_EQ(ListenerVerdict(), "PASS");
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
    ASSERT_TRUE(PumpUntil([this] { return m_processEnds > 0; }, 60000)) << OperationText();
    EXPECT_EQ(m_processEnds, 1);
    ASSERT_EQ(m_boxes.Texts(), std::vector<std::string>{kNotice});
    EXPECT_EQ(m_boxes.Boxes().front().buttons, BoxButtons::Ok);

    struct stat st {};
    ASSERT_EQ(stat(m_folder.PathOf("__update/Remote_Vantry").c_str(), &st), 0);
    // The mask 07777 keeps the setuid, setgid and sticky bits, so equality with 0755 also shows
    // that none of them is set.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(m_folder.ReadFile("__update/Readme.txt"), "new version");
    EXPECT_FALSE(m_folder.Exists("update.zip")) << "the update's archive goes once unpacked";
    ASSERT_TRUE(PumpUntil([this] { return m_folder.Exists("update-args.txt"); }, 60000));
    EXPECT_EQ(m_folder.ReadFile("update-args.txt"), "-pre-update\n");
    EXPECT_EQ(m_folder.ReadFile("update-cwd.txt"), m_folder.Path() + "\n") << "started from the program folder";
    EXPECT_EQ(ListenerVerdict(), "PASS") << "exactly END_SYNC|SOFTWARE_UPDATE, no MORE_DATA|";
}

// The update's interpreter goes while the notice is open: the check found it, the start does not.
TEST_F(UpdateSyncTest, UpdateWhoseStartFailsAfterTheNoticeEndsTheSyncAndTheProgramCarriesOn)
{
    RequireIsolatedNetwork();
    InstallProgram();
    const std::string program = m_folder.ReadFile("Remote_Vantry");
    // A private link serves as the interpreter so that the test can take it away; unlink in the
    // handler removes the link and leaves /bin/sh alone.
    ASSERT_EQ(symlink("/bin/sh", m_folder.PathOf("shell").c_str()), 0);
    Package("update.zip", {{"Remote_Vantry", "#!" + m_folder.PathOf("shell") + "\ntouch ran\n"}});
    std::vector<std::string> boxes;
    SetBoxHandler([&](const std::string& text, BoxIcon, BoxButtons, const std::string&) {
        boxes.push_back(text);
        unlink(m_folder.PathOf("shell").c_str());
        return IDOK;
    });
    // Unlike a refusal, this run expects the acknowledgement: the update passed its check, and the
    // failure comes when it is started.
    const std::string text = Sync(Opening() + Serve("update.zip", "update.zip", "Software Update") +
                                  "expect END_SYNC|SOFTWARE_UPDATE\nexpect-close\n");
    EXPECT_EQ(text, "Failed up install software update.");
    EXPECT_EQ(boxes, std::vector<std::string>{kNotice});
    EXPECT_EQ(m_processEnds, 0);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_folder.ReadFile("Remote_Vantry") == program) << "the program file changed";
    EXPECT_TRUE(m_folder.Exists("update.zip")) << "kept as an update that failed to unpack";
    EXPECT_FALSE(m_folder.Exists("ran"));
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
    // The explicit length 18 is 13 for Remote_Vantry, 1 for the NUL and 4 for .txt; without it the
    // string would end at the NUL and the entry would have a proper name.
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
        // Pumping inside the box handler lets the listener's close reach the dialog while the
        // notice still counts as open.
        PumpFor(2000);
        // Recorded here and asserted later, because by the end of the test the state while the box
        // was open is gone.
        herdWhileOpen = m_folder.Exists("Herd.dat");
        textWhileOpen = OperationText();
        return IDOK;
    });
    MakeDialog();
    m_dialog->m_syncButton->click();
    ASSERT_TRUE(PumpUntil([this] { return m_processEnds > 0; }, 60000)) << OperationText();
    EXPECT_TRUE(herdWhileOpen) << "the sync was ended: " << textWhileOpen;
    EXPECT_NE(textWhileOpen, "The connection was terminated.");
    EXPECT_EQ(m_folder.ReadFile("Herd.dat"), "herd");
    EXPECT_EQ(ListenerVerdict(), "PASS");
}
