// Pictures of the dialog in its states, for a person to look at: the animation plays and no
// text is cut off. Saved in the build folder.
#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "SyncDialogFixture.h"

#include "CAnimateCtrl.h"
#include "EventPump.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>
#include <QPixmap>

namespace {
// The pictures are for the eye, but Shoot also checks the operation line's fit, so a text that is
// too long fails the test.
class SyncScreenshotsTest : public SyncDialogFixture {
protected:
    void SetUp() override
    {
        RequireIsolatedNetwork();
        InstallProgram();
    }
    void Shoot(const char* name)
    {
        // Lets pending layout and paint events run first, or the picture could show the previous
        // state.
        PumpFor(150);
        const QString path = QStringLiteral(SHOTS_DIR "/sync-%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(m_dialog->grab().save(path)) << path.toStdString();
        // The operation line must hold its whole text: its wrapped height fits the control.
        QLabel* line = m_dialog->m_operationText;
        // heightForWidth gives the height the text needs once wrapped at the label's present
        // width.
        EXPECT_LE(line->heightForWidth(line->width()), line->height()) << name << ": " << OperationText();
    }
};
}

TEST_F(SyncScreenshotsTest, SearchingWaitingErrorAndComplete)
{
    // More retries than the test needs, so the search is still going when its picture is taken.
    m_timeouts["ListenerRetries"] = "30";
    MakeDialog();
    Shoot("idle");

    ClickSync();
    ASSERT_TRUE(PumpUntil([this] { return m_dialog->m_nBroadcasts >= 3; }, 60000));
    // Remembers a frame and waits for any other one; comparing for a higher number would fail when
    // the movie starts over.
    const int frameBefore = m_dialog->m_animation->movie()->currentFrameNumber();
    EXPECT_TRUE(PumpUntil([&] { return m_dialog->m_animation->movie()->currentFrameNumber() != frameBefore; }, 60000))
        << "the animation plays";
    Shoot("searching");
    // Cancels the search, so that the next sync starts from idle against the listener started
    // below.
    ClickSync();

    StartListener("udp-expect HELLO-ZELVO\nudp-reply REQUEST_DENIED|SYNC_BUSY\n");
    EXPECT_EQ(RunSync(), "Another Sync operation is in progress with the Zelvo software. Please try again later.");
    Shoot("busy");
    EXPECT_EQ(ListenerVerdict(), "PASS");

    // The second of silence covers the settling time and the saving of the "waiting" picture.
    StartListener("udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\nexpect " + Identify("Farm1.SDF", "0")
                  + "\nsilence 1000\nsend REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n");
    ClickSync();
    ASSERT_TRUE(PumpUntil([this] { return OperationText() == "Connected to Listener. Waiting for Parlour Data..."; }, 60000));
    Shoot("waiting");
    ASSERT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Sync Complete.");
    Shoot("complete");
    EXPECT_EQ(ListenerVerdict(), "PASS");
}
