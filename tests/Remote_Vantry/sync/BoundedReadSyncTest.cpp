// What a listener sends holds little memory, and nothing it sends keeps the data wait going
// without real messages: floods and endless messages end at the idle limit.
#include "sync/CMobile_VantryDlg.h"

#include "SyncDialogFixture.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <string>

namespace {
// One thing a listener may send, as script steps, with the text the sync must end on.
struct Flood {
    const char* name;
    std::string steps;  // after the identification
    const char* expected;
};

// GoogleTest finds this by name and prints the short case name in place of the struct's contents.
void PrintTo(const Flood& c, std::ostream* out)
{
    *out << c.name;
}

class BoundedReadSyncTest : public SyncDialogFixture, public ::testing::WithParamInterface<Flood> {
protected:
    void SetUp() override
    {
        RequireIsolatedNetwork();
        InstallProgram();
        // The idle limit: 100 data ticks of 10 ms.
        m_timeouts["WaitingForData"] = "10";
        m_timeouts["DataRetries"] = "100";
    }
};

const char* const kIdleEnd = "Connection timeout while waiting for Data.";
}

TEST_P(BoundedReadSyncTest, EndsWithItsTextHoldingLittle)
{
    // The common opening takes the dialog through discovery, connection and identification, so
    // that the case's own steps meet the wait for data.
    StartListener("quiet 100\nudp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\n"
                  "expect-match IDENTIFY_2\\|.*\n" + GetParam().steps);
    MakeDialog();
    size_t mostWaiting = 0;
    size_t longestPartial = 0;
    QTimer sample;
    // The sampler runs in the event loop beside the sync and keeps the highest values seen,
    // because the queue and the partial message may be small again by the end.
    QObject::connect(&sample, &QTimer::timeout, [&] {
        mostWaiting = std::max(mostWaiting, m_dialog->m_tcpSocket.m_queue.size());
        longestPartial = std::max(longestPartial, m_dialog->m_tcpSocket.m_strPartial.size());
    });
    sample.start(5);
    EXPECT_EQ(RunSync(), GetParam().expected);
    EXPECT_LE(mostWaiting, 5000 + CSyncSocket::kMostWaitingMessages) << "one read's messages at most";
    EXPECT_LE(longestPartial, CSyncSocket::kLongestMessage);
    EXPECT_EQ(ListenerVerdict(), "PASS");
}

// In the last case the overlong message is dropped at its NUL and the next one is still
// understood, so that sync ends normally and not at the idle limit.
INSTANTIATE_TEST_SUITE_P(Floods, BoundedReadSyncTest, ::testing::Values(
    Flood{"TenMillionNuls", "send-repeat 10000000 \\0\nexpect-close\n", kIdleEnd},
    Flood{"MessageWithoutEnd", "send-repeat 100000000 x\nexpect-close\n", kIdleEnd},
    Flood{"OverlongMessageDroppedAtItsNul",
          "send-repeat 70000 x\nsend-raw \\0\nsend REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n", "Sync Complete."}),
    [](const ::testing::TestParamInfo<Flood>& info) { return std::string(info.param.name); });
