// Nothing of one sync's connection reaches the next: its partial message, its waiting messages,
// its cut file transfer and its cut upload are all gone when the next connection starts.
#include "PackageSyncFixture.h"

#include "sync/CMobile_VantryDlg.h"

#include <string>

namespace {
struct TwoSyncs {
    const char* name;
    std::string firstEnd;   // the first sync after the identification
    const char* firstText;  // nullptr: the first sync may end with any failure
    std::string secondEnd;  // the second sync after the identification
    const char* secondText;
};

void PrintTo(const TwoSyncs& c, std::ostream* out)
{
    *out << c.name;
}

class FreshConnectionSyncTest : public PackageSyncFixture, public ::testing::WithParamInterface<TwoSyncs> {};

const std::string kComplete = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";
}

TEST_P(FreshConnectionSyncTest, TheSecondSyncStartsEmpty)
{
    RequireIsolatedNetwork();
    const TwoSyncs& c = GetParam();
    m_folder.WriteFile("Milk.dat", RandomBytes(20000, 5));
    Script("load.zip", "Load.bat", "true\n");
    StartListener(Opening() + c.firstEnd + Opening() + c.secondEnd);

    const std::string first = RunSync();
    if (c.firstText) {
        EXPECT_EQ(first, c.firstText);
    }
    const CSyncSocket& socket = m_dialog->m_tcpSocket;
    EXPECT_EQ(socket.m_strPartial, "");
    EXPECT_TRUE(socket.m_queue.empty());
    EXPECT_EQ(socket.m_nReceiveMode, TextMode);
    EXPECT_EQ(socket.m_pData.capacity(), 0u) << "the buffer of a cut transfer is released";
    EXPECT_EQ(socket.UnsentBytes(), 0);

    EXPECT_EQ(RunSync(), c.secondText);
    EXPECT_EQ(ListenerVerdict(), "PASS");
}

INSTANTIATE_TEST_SUITE_P(Leftovers, FreshConnectionSyncTest, ::testing::Values(
    TwoSyncs{"PartialMessage", "send-raw PARLOUR_PAR\nclose\n", "The connection was terminated.",
             kComplete, "Sync Complete."},
    TwoSyncs{"WaitingMessage",
             "send-raw KEEP_ALIVE_NO_MILK\\0REQUEST_DENIED|STALE_FROM_LAST_SYNC\\0\nexpect-close\n", "Sync Complete.",
             kComplete, "Sync Complete."},
    TwoSyncs{"CutTransfer", "send DATA_START|big.zip|Data|10000|1000000000\nexpect NEXT_CHUNK|\nclose\n",
             "The connection was terminated.", kComplete, "Sync Complete."},
    TwoSyncs{"CutUpload",
             "serve listener/load.zip load.zip Batch\\x20File 10000\nexpect MORE_DATA|\nsend KEEP_ALIVE_MILK\n"
             "upload-expect\nsend NEXT_CHUNK\nstall 300\nclose\n",
             nullptr, "send NEXT_CHUNK\nsilence 500\n" + kComplete, "Sync Complete."}),
    [](const ::testing::TestParamInfo<TwoSyncs>& info) { return std::string(info.param.name); });
