/*
 * Runs whole syncs of the dialog against a scripted listener and checks when the milk file is
 * zipped, uploaded and deleted, and when it stays. A test writes its packages and milk file first,
 * then joins a script from the opening, the served packages, a keep-alive and the closing steps.
 * The listener takes these steps in order, so a step put in the wrong place fails its verdict.
 * Results are read from the operation text, the files left in the program folder, and what the
 * listener recorded or saved under listener/.
 */
#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "CUnzipper.h"
#include "EventPump.h"

#include <algorithm>
#include <vector>

namespace {
class MilkSyncTest : public PackageSyncFixture {};

// Closing steps: the listener turns down the next request, then requires the program to close the
// connection. Scripts in which the program must close by itself after the keep-alive leave this
// out and use expect-close alone.
const char* const kNoMoreData = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";
}

TEST_F(MilkSyncTest, SecondListedMilkFileIsZippedAndPulledInPiecesOf8000)
{
    RequireIsolatedNetwork();
    // Only the second of these names exists on disk, so the search has to pass over a listed file
    // that is missing instead of stopping at it.
    theApp.m_strMilkFiles = QStringLiteral("MILK1.DAT,MILK2.DAT");
    const std::string milk = RandomBytes(20000, 2);
    m_folder.WriteFile("MILK2.DAT", milk);
    // The last package before KEEP_ALIVE_MILK has to be a Batch File: after a data package, or
    // after none, the program closes on that keep-alive and uploads nothing, as LastPackageIsData
    // and KeepAliveWithNoFilesEndsAtOnce show.
    Script("load.zip", "Load.bat", "true\n");
    // Random bytes do not shrink: the archive is over 16000 bytes, so three pieces carry it and
    // the fourth request must go unanswered.
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\n"
                                  "upload-expect\n"
                                  "pull 4 listener/upload.zip\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_FALSE(m_folder.Exists("MILK2.zip")) << "the archive goes once its bytes are read";
    // Both counters are in bytes of the archive, not of the 20000 byte milk file; the size check
    // on the saved upload.zip below depends on that.
    EXPECT_EQ(m_dialog->m_nUploadSent, m_dialog->m_nUploadSize);
    // The announcement carries the listed name with its ending changed to .zip, the piece size,
    // then the archive's length, which tells the listener when it has everything.
    const std::string announcement = "DATA_START|MILK2.zip|8000|" + std::to_string(m_dialog->m_nUploadSize) + "\n";
    EXPECT_NE(m_listener.Record().find(announcement), std::string::npos) << m_listener.Record();
    EXPECT_EQ(m_folder.ReadFile("listener/upload.zip").size(), static_cast<size_t>(m_dialog->m_nUploadSize));

    // Equal sizes would not reveal pieces sent twice or in the wrong order. Unpacking the joined
    // archive and comparing the content does.
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(m_folder.PathOf("listener/upload.zip")));
    std::string first;
    ASSERT_TRUE(unzipper.FirstEntryName(first));
    EXPECT_EQ(first, "MILK2.DAT");
    ASSERT_TRUE(unzipper.UnzipTo(m_folder.PathOf("listener/unpacked")));
    EXPECT_EQ(m_folder.ReadFile("listener/unpacked/MILK2.DAT"), milk);
    EXPECT_FALSE(m_folder.Exists("MILK2.DAT")) << "the file uploaded is the file deleted";
}

namespace {
// One milk file setting and the files on disk before and after. left must be a subset of present:
// the test takes a shorter left as the sign that an upload is expected.
struct MilkDeletionCase {
    // Becomes part of the test's name, so GoogleTest needs it to be unique in the suite and made
    // of letters, digits and underscores.
    const char* label;
    const char* setting;
    std::vector<std::string> present;
    std::vector<std::string> left;  // what the end of the sync leaves of them
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the parameter's raw bytes.
void PrintTo(const MilkDeletionCase& c, std::ostream* out)
{
    *out << c.label;
}

class MilkDeletionTest : public PackageSyncFixture, public ::testing::WithParamInterface<MilkDeletionCase> {};
}

// Writes the present files, runs one sync that asks for milk, then compares each file with the
// left list. At most one file goes per sync, even when several listed names exist.
TEST_P(MilkDeletionTest, TheEndOfASyncDeletesTheFileTheUploadTook)
{
    RequireIsolatedNetwork();
    const MilkDeletionCase& c = GetParam();
    theApp.m_strMilkFiles = QString::fromLatin1(c.setting);
    for (const std::string& name : c.present)
        m_folder.WriteFile(name, "milk");
    Script("load.zip", "Load.bat", "true\n");
    // "milk" zips to far less than a piece: one request takes it all.
    const bool uploads = c.left.size() < c.present.size();
    // The listener's next step depends on the case: with a file to send it expects an announcement
    // and pulls one piece, without one it must hear PROCESSED_FILES. A wrong guess by the program
    // fails the verdict inside Sync.
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\n" +
                                  (uploads ? "upload-expect\npull 1\n" : "expect PROCESSED_FILES|\n") + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    for (const std::string& name : c.present) {
        // For BothPresent, MILK1.DAT is not in left and must be gone, while MILK2.DAT is in left
        // and must still be there, although both are listed.
        const bool stays = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
        EXPECT_EQ(m_folder.Exists(name), stays) << name;
    }
}

// OtherLetterCase needs a search that ignores case: the setting says MILK2.DAT and the disk holds
// Milk2.dat, which a plain lookup misses on a case-sensitive file system. NoneListedPresent is the
// opposite check, that an unlisted Milk.dat is neither sent nor deleted.
INSTANTIATE_TEST_SUITE_P(
    Settings, MilkDeletionTest,
    ::testing::Values(MilkDeletionCase{"OneName", "Milk.dat", {"Milk.dat"}, {}},
                      MilkDeletionCase{"SecondNameOnlyPresent", "MILK1.DAT,Milk2.dat", {"Milk2.dat"}, {}},
                      MilkDeletionCase{"BothPresent", "MILK1.DAT,MILK2.DAT", {"MILK1.DAT", "MILK2.DAT"}, {"MILK2.DAT"}},
                      MilkDeletionCase{"OtherLetterCase", "MILK1.DAT,MILK2.DAT", {"Milk2.dat"}, {}},
                      MilkDeletionCase{"NoneListedPresent", "MILK1.DAT,MILK2.DAT", {"Milk.dat"}, {"Milk.dat"}}),
    [](const ::testing::TestParamInfo<MilkDeletionCase>& info) { return std::string(info.param.label); });

namespace {
struct NoUploadCase {
    const char* label;
    // Sent to the program as it stands, as the whole message.
    const char* keepAlive;
    bool milkPresent;
};

void PrintTo(const NoUploadCase& c, std::ostream* out)
{
    *out << c.label;
}

class NoUploadTest : public PackageSyncFixture, public ::testing::WithParamInterface<NoUploadCase> {};
}

// After a loader has run and no milk is to be sent, the program must still answer the keep-alive,
// with PROCESSED_FILES, before the listener closes the exchange.
TEST_P(NoUploadTest, ListenerHearsProcessedFiles)
{
    RequireIsolatedNetwork();
    if (GetParam().milkPresent)
        m_folder.WriteFile("Milk.dat", "milk");
    Script("load.zip", "Load.bat", "true\n");
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") + "send " +
                                  GetParam().keepAlive + "\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(m_folder.Exists("Milk.dat"), GetParam().milkPresent) << "nothing was sent: the milk file stays";
    EXPECT_FALSE(m_folder.Exists("Milk.zip"));
}

// The middle case asks for milk that does not exist and must look the same to the listener as a
// keep-alive that wants none. The other two have a milk file on disk, which must survive.
INSTANTIATE_TEST_SUITE_P(KeepAlives, NoUploadTest,
                         ::testing::Values(NoUploadCase{"NoMilkWanted", "KEEP_ALIVE_NO_MILK", true},
                                           NoUploadCase{"NoMilkFile", "KEEP_ALIVE_MILK", false},
                                           NoUploadCase{"NoMilkNoUpdateDelete", "KEEP_ALIVE_NO_MILK_NO_UPDATE_DELETE", true}),
                         [](const ::testing::TestParamInfo<NoUploadCase>& info) { return std::string(info.param.label); });

// With no package served there is nothing to process, so the program closes on the keep-alive
// itself: no announcement and no PROCESSED_FILES, even though milk is asked for and present.
TEST_F(MilkSyncTest, KeepAliveWithNoFilesEndsAtOnce)
{
    RequireIsolatedNetwork();
    m_folder.WriteFile("Milk.dat", "milk");
    EXPECT_EQ(Sync(Opening() + "send KEEP_ALIVE_MILK\nexpect-close\n"), "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("Milk.dat"), "milk") << "nothing was sent: the milk file stays";
}

// Checks that the no-delete request outlives the sync it came in. Sync is not used because it
// starts a listener and takes its verdict each time; here one listener runs a script for two syncs
// and is judged after both.
TEST_F(MilkSyncTest, CowUpdateFilesStayAfterANoUpdateDeleteKeepAliveAlsoInTheNextSync)
{
    RequireIsolatedNetwork();
    Package("cow.zip", {{"Cow.dat", "cows"}});
    Script("load.zip", "Load.bat", "true\n");
    // Holds its own opening, since each sync broadcasts, connects and identifies itself anew.
    const std::string oneSync = Opening() + ServeAnswered("cow.zip", "cow.zip", "CowUpdate") +
                                ServeAnswered("load.zip", "load.zip", "Batch File");
    // Only the first round carries NO_UPDATE_DELETE. The second ends with the plain keep-alive, so
    // a Cow.dat that stays then can only be due to what the program remembers.
    StartListener(oneSync + "send KEEP_ALIVE_NO_MILK_NO_UPDATE_DELETE\nexpect PROCESSED_FILES|\n" + kNoMoreData +
                  oneSync + "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("Cow.dat"), "cows");
    EXPECT_FALSE(m_folder.Exists("Load.bat"));
    // Changing the content tells two outcomes apart afterwards: "cows" means the second sync
    // unpacked the package again, this text would mean the old file had merely been left.
    m_folder.WriteFile("Cow.dat", "read by the farm program");
    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(m_folder.ReadFile("Cow.dat"), "cows") << "kept again in the second sync of the run";
}

// Counterpart of the test above: with the plain keep-alive from the start, the CowUpdate file is
// deleted at the end like the loader.
TEST_F(MilkSyncTest, CowUpdateFilesGoWithoutIt)
{
    RequireIsolatedNetwork();
    m_folder.WriteFile("Milk.dat", "milk");
    Package("cow.zip", {{"Cow.dat", "cows"}});
    Script("load.zip", "Load.bat", "true\n");
    const std::string text = Sync(Opening() + ServeAnswered("cow.zip", "cow.zip", "CowUpdate") +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_FALSE(m_folder.Exists("Cow.dat"));
    EXPECT_FALSE(m_folder.Exists("Load.bat"));
    EXPECT_TRUE(m_folder.Exists("Milk.dat")) << "no milk wanted: it stays";
}

TEST_F(MilkSyncTest, WholeSyncFromParametersToTheMilkUpload)
{
    RequireIsolatedNetwork();
    // Random bytes keep the archive above 30000 bytes, so at the default chunk of 10000 it takes
    // more than three chunks.
    Package("herd.zip", {{"Herd.dat", RandomBytes(30000, 3)}});
    Package("feed.zip", {{"Feed.dat", "feed"}});
    // The loader leaves proof of its timing: it counts 30000 + 4 = 30004 bytes only if both
    // packages are already unpacked. It also creates the milk file itself, so the program has to
    // look for that file after the loader has ended, and under another letter case than the
    // Milk.dat of the parameters.
    Script("load.zip", "Load.bat", "cat Herd.dat Feed.dat | wc -c > loaded.txt\nprintf 'Cow,Litres\\n101,12.5\\n' > MILK.DAT\n");
    const std::string text = Sync(Opening() + "send PARLOUR_PARAMS|Herd7|ENT9|42|Milk.dat|0\n" +
                                  ServeAnswered("herd.zip", "herd.zip", "Data") +
                                  ServeAnswered("feed.zip", "feed.zip", "CowUpdate") +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nupload-expect\npull 2 listener/upload.zip\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    // The number is the order of arrival, and the loader must come last.
    EXPECT_EQ(ReceivedNames(), "0:Herd.dat/Data;1:Feed.dat/CowUpdate;2:Load.bat/Batch File;");
    EXPECT_EQ(m_folder.ReadFile("loaded.txt"), "30004\n") << "the loader ran after both packages were unpacked";
    EXPECT_NE(m_listener.Record().find("DATA_START|Milk.zip|8000|"), std::string::npos)
        << "announced under the listed name, found as MILK.DAT";
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(m_folder.PathOf("listener/upload.zip")));
    ASSERT_TRUE(unzipper.UnzipTo(m_folder.PathOf("listener/unpacked")));
    EXPECT_EQ(m_folder.ReadFile("listener/unpacked/MILK.DAT"), "Cow,Litres\n101,12.5\n");
    for (const char* gone : {"Herd.dat", "Feed.dat", "Load.bat", "herd.zip", "feed.zip", "load.zip", "MILK.zip", "MILK.DAT"})
        EXPECT_FALSE(m_folder.Exists(gone)) << gone;
}

namespace {
// How a sync ends, and whether the listener had the milk archive by then.
struct MilkEndingCase {
    const char* label;
    std::string afterOpening;  // the listener's steps after the identification; none: no listener
    // Needs a script that asks for one piece and then only drains, so that the upload cannot
    // finish before the cancel.
    bool cancelOncePulled;     // the user cancels once the first piece has gone
    const char* text;
    // True only where the listener took the whole archive and then sent NO_MORE_DATA; it decides
    // whether the milk file must be gone or untouched.
    bool delivered;
};

void PrintTo(const MilkEndingCase& c, std::ostream* out)
{
    *out << c.label;
}

// The same text ServeAnswered gives for load.zip. It is written out because that function is a
// protected member of the fixture, out of reach at namespace scope.
const std::string kLoad = "serve listener/load.zip load.zip Batch\\x20File 10000\nexpect MORE_DATA|\n";
// Must stay below kLoad: objects at namespace scope in one file are initialised in the order of
// their definitions.
const std::string kUpload = kLoad + "send KEEP_ALIVE_MILK\nupload-expect\n";
// One request for a piece, and the piece: the first 8000 bytes of the archive.
const std::string kOnePiece = "send NEXT_CHUNK\nexpect-match .{8000}\n";

class MilkEndingTest : public PackageSyncFixture, public ::testing::WithParamInterface<MilkEndingCase> {};
}

// Plays one ending and checks the rule that protects the milk records: the file is deleted after a
// confirmed, complete upload and kept unchanged after any other ending listed below.
TEST_P(MilkEndingTest, TheMilkFileGoesOnlyOnTheListenersReceiptOfAllOfIt)
{
    RequireIsolatedNetwork();
    const MilkEndingCase& c = GetParam();
    // Random bytes do not shrink: the archive takes three pieces of 8000.
    const std::string milk = RandomBytes(20000, 4);
    m_folder.WriteFile("Milk.dat", milk);
    // A loader that takes a moment, so a listener that leaves after the keep-alive is gone before
    // the milk step.
    Script("load.zip", "Load.bat", "sleep 0.5\n");
    Package("data.zip", {{"Herd.dat", "herd"}});
    if (c.afterOpening.empty())
        theApp.m_strAddress = QStringLiteral("127.0.0.1");  // a fixed address that no one answers
    else
        StartListener(Opening() + c.afterOpening);
    MakeDialog();
    ClickSync();
    if (c.cancelOncePulled) {
        // Waiting for the first piece places the cancel inside the upload. The second click on the
        // same button is what cancels; clicked too early, it would stop the sync at another step.
        ASSERT_TRUE(PumpUntil([this] { return m_dialog->m_nUploadSent > 0; }, 60000));
        ClickSync();
    }
    ASSERT_TRUE(WaitUntilSyncEnds(60000)) << OperationText();
    EXPECT_EQ(OperationText(), c.text);
    // Without a listener there is no verdict to ask for.
    if (!c.afterOpening.empty()) {
        EXPECT_EQ(ListenerVerdict(), "PASS");
    }
    if (c.delivered) {
        EXPECT_FALSE(m_folder.Exists("Milk.dat"));
        EXPECT_EQ(m_folder.ReadFile("listener/upload.zip").size(), static_cast<size_t>(m_dialog->m_nUploadSize));
    } else {
        EXPECT_EQ(m_folder.ReadFile("Milk.dat"), milk) << "kept byte for byte for the next sync";
    }
    // Holds for every ending: neither the archive nor a staged temporary may be left behind,
    // whether the upload succeeded, broke off or did not start.
    EXPECT_FALSE(m_folder.Exists("Milk.zip"));
    EXPECT_EQ(TemporaryFiles(), "");
}

// The archive is a little over 20000 bytes, so two pieces bring 16000 and leave it incomplete. The
// cases on either side of that edge differ in one step: after all three pieces NO_MORE_DATA counts
// as a receipt, after two it ends the sync with the warning, and a closed connection or silence
// counts as no receipt even when everything was pulled.
INSTANTIATE_TEST_SUITE_P(
    Endings, MilkEndingTest,
    ::testing::Values(
        MilkEndingCase{"NoListener", "", false, "Unable to connect.", false},
        MilkEndingCase{"UserCancelsDuringTheUpload", kUpload + "send NEXT_CHUNK\ndrain-to-close\n", true,
                       "The sync was Cancelled by the user.", false},
        MilkEndingCase{"ListenerGoneBeforeTheUpload", kLoad + "send KEEP_ALIVE_MILK\nclose\n", false,
                       "The connection was terminated.", false},
        MilkEndingCase{"ListenerGoneDuringTheUpload", kUpload + kOnePiece + kOnePiece + "close\n", false,
                       "The connection was terminated.", false},
        MilkEndingCase{"LastPackageIsData",
                       kLoad + "serve listener/data.zip data.zip Data 10000\nexpect MORE_DATA|\n"
                               "send KEEP_ALIVE_MILK\nexpect-close\n",
                       false, "Sync Complete.", false},
        MilkEndingCase{"NoMilkWanted", kLoad + "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData,
                       false, "Sync Complete.", false},
        MilkEndingCase{"WholeUpload", kUpload + "pull 3 listener/upload.zip\n" + kNoMoreData, false,
                       "Sync Complete.", true},
        // Only the listener's NO_MORE_DATA tells that it has the archive.
        MilkEndingCase{"WholeUploadThenListenerGone", kUpload + "pull 3 listener/upload.zip\nclose\n", false,
                       "The connection was terminated.", false},
        MilkEndingCase{"LastPieceAskedForThenListenerGone",
                       kUpload + kOnePiece + kOnePiece + "send NEXT_CHUNK\nclose\n", false,
                       "The connection was terminated.", false},
        MilkEndingCase{"WholeUploadThenListenerSilent", kUpload + "pull 3 listener/upload.zip\ndrain-to-close\n",
                       false, "Connection timeout while waiting for Data.", false},
        MilkEndingCase{"NoMoreDataBeforeAnyPiece", kUpload + kNoMoreData, false,
                       "Sync Complete, but the milk file was not sent in full: it is kept for the next sync (Milk.dat).",
                       false},
        MilkEndingCase{"NoMoreDataBeforeTheLastPiece", kUpload + kOnePiece + kOnePiece + kNoMoreData, false,
                       "Sync Complete, but the milk file was not sent in full: it is kept for the next sync (Milk.dat).",
                       false}),
    [](const ::testing::TestParamInfo<MilkEndingCase>& info) { return std::string(info.param.label); });

TEST_F(MilkSyncTest, AnyFileTheListenerNamesAsMilkFileStaysWhenNothingIsSent)
{
    RequireIsolatedNetwork();
    const std::string herd = RandomBytes(5000, 6);
    // Stands for a file that matters to the farm and is not milk data; deleting it merely because
    // the setting names it would lose it.
    m_folder.WriteFile("Herd.mdb", herd);
    Script("load.zip", "Load.bat", "true\n");
    const std::string text = Sync(Opening() + "send PARLOUR_PARAMS|Farm1|ENT7|42|Herd.mdb|0\n" +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    // Shows that the name was really taken over. Had the parameters been refused, the check below
    // would pass without testing anything.
    EXPECT_EQ(theApp.m_strMilkFiles.toStdString(), "Herd.mdb");
    EXPECT_EQ(m_folder.ReadFile("Herd.mdb"), herd) << "the herd database was never sent";
}
