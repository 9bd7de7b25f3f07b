// An upload piece goes whole or the sync fails: a piece the listener does not take waits in the
// event loop, never in a blocking call, and ends the sync with its own text when it cannot go.
#include "PackageSyncFixture.h"

#include "packages/UploadSize.h"
#include "sync/CMobile_VantryDlg.h"

#include <QElapsedTimer>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <cstdint>

namespace {
class UploadDeliverySyncTest : public PackageSyncFixture {
protected:
    UploadDeliverySyncTest()
    {
        m_timeouts["DataRetries"] = "100";
    }
};
}

TEST_F(UploadDeliverySyncTest, APieceTheListenerNeverTakesEndsTheSyncWithTheWindowLive)
{
    RequireIsolatedNetwork();
    // Random bytes do not shrink: far more than the connection's buffers hold.
    m_folder.WriteFile("Milk.dat", RandomBytes(2'000'000, 9));
    Script("load.zip", "Load.bat", "true\n");
    // The listener asks for every piece at once and then reads nothing.
    StartListener("receive-buffer 4096\n" + Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                  "send KEEP_ALIVE_MILK\nupload-expect\nsend-repeat 3300 NEXT_CHUNK\\0\nstall 4000\ndrain-to-close\n");
    MakeDialog();
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer beat;
    int smallBufferOn = -1;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // Only the wait for the listener counts: zipping the milk file is work, not a wait.
        if (m_dialog->m_nUploadSize > 0)
            longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
        // A small send buffer, as on a slow link: the kernel would otherwise take megabytes.
        const int handle = m_dialog->m_tcpSocket.GetSocketHandle();
        if (handle >= 0 && handle != smallBufferOn) {
            const int small = 4096;
            setsockopt(handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            smallBufferOn = handle;
        }
    });
    clock.start();
    beat.start(20);
    EXPECT_EQ(RunSync(60000), "Connection timeout while sending Milk Data.");
    // A blocking send would hold the window for as long as the listener stalls (4 s) or longer.
    EXPECT_LT(longestGap, 3000) << "the window answered nothing while a piece waited";
    EXPECT_LT(m_dialog->m_nUploadSent, m_dialog->m_nUploadSize);
    EXPECT_EQ(ListenerVerdict(), "PASS");
}

TEST(AnnouncedUploadSize, OnlyWhatThirtyTwoSignedBitsHold)
{
    EXPECT_EQ(AnnouncedUploadSize(0), 0);
    EXPECT_EQ(AnnouncedUploadSize(20000), 20000);
    EXPECT_EQ(AnnouncedUploadSize(2147483647u), 2147483647);
    EXPECT_EQ(AnnouncedUploadSize(2147483648u), std::nullopt) << "2 GiB would be announced negative";
    EXPECT_EQ(AnnouncedUploadSize(std::uintmax_t(5) << 30), std::nullopt) << "5 GiB would wrap to 1 GiB";
}
