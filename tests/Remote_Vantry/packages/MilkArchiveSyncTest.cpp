// The milk archive is made under a name of the program's own: it never takes a user's file
// beside the milk file, nor the milk file itself, whatever the name it is announced under.
#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "CUnzipper.h"

namespace {
class MilkArchiveSyncTest : public PackageSyncFixture {};

// Both tests send this after the load package; each then adds how the upload goes on.
const char* const kUpload = "send KEEP_ALIVE_MILK\nupload-expect\n";
}

TEST_F(MilkArchiveSyncTest, AUsersFileOfTheAnnouncedNameStaysAfterADeliveredSync)
{
    RequireIsolatedNetwork();
    // Only the second listed name is written below, so the archive must be announced after
    // MILK2.DAT, not MILK1.DAT.
    theApp.m_strMilkFiles = QStringLiteral("MILK1.DAT,MILK2.DAT");
    const std::string milk = RandomBytes(20000, 13);
    const std::string users = RandomBytes(5000, 14);
    m_folder.WriteFile("MILK2.DAT", milk);
    // Holds the very name the archive is announced under, and differs in length from the milk
    // (5000 bytes against 20000), so a mix-up shows.
    m_folder.WriteFile("MILK2.zip", users);
    Script("load.zip", "Load.bat", "true\n");
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") + kUpload +
                                  "pull 3 listener/upload.zip\nsend REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n");
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_NE(m_listener.Record().find("DATA_START|MILK2.zip|8000|"), std::string::npos) << m_listener.Record();
    EXPECT_EQ(m_folder.ReadFile("MILK2.zip"), users) << "the user's file, byte for byte";
    EXPECT_FALSE(m_folder.Exists("MILK2.DAT")) << "delivered";
    EXPECT_EQ(TemporaryFiles(), "");

    // The announcement proves only the name; unpacking the upload proves that the milk was sent,
    // not the user's MILK2.zip.
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(m_folder.PathOf("listener/upload.zip")));
    ASSERT_TRUE(unzipper.UnzipTo(m_folder.PathOf("listener/unpacked")));
    EXPECT_EQ(m_folder.ReadFile("listener/unpacked/MILK2.DAT"), milk);
}

TEST_F(MilkArchiveSyncTest, AMilkFileNamedLikeItsArchiveStaysWhenTheListenerGoesMidUpload)
{
    RequireIsolatedNetwork();
    // Putting .zip for the extension gives this same name back, so an archive written under its
    // announced name would overwrite the milk.
    theApp.m_strMilkFiles = QStringLiteral("MILK.zip");
    const std::string milk = RandomBytes(20000, 15);
    m_folder.WriteFile("MILK.zip", milk);
    Script("load.zip", "Load.bat", "true\n");
    // The listener closes after one 8000-character match, without the REQUEST_DENIED|NO_MORE_DATA
    // that ends the delivered upload above, so the milk must stay.
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") + kUpload +
                                  "send NEXT_CHUNK\nexpect-match .{8000}\nclose\n");
    EXPECT_EQ(text, "The connection was terminated.");
    EXPECT_NE(m_listener.Record().find("DATA_START|MILK.zip|8000|"), std::string::npos) << m_listener.Record();
    EXPECT_EQ(m_folder.ReadFile("MILK.zip"), milk) << "kept byte for byte for the next sync";
    EXPECT_EQ(TemporaryFiles(), "");
}
