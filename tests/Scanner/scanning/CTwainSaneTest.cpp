#include "scanning/CTwain.h"
#include "TempProgramFolder.h"
#include "TestDeadline.h"

#include <QTemporaryDir>
#include <QWidget>

#include "PackedField.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>

namespace {

// Counts the pages the real manager hands over, with what each says of itself.
class PageCounter : public CTwain {
public:
    void CopyImage(TW_HANDLE hBitmap, const TW_IMAGEINFO& info) override
    {
        infos.push_back(info);
        sizes.push_back(DsmGlobalSize(m_hTwainDll, hBitmap));
    }
    void OnSourceClosed() override { ++closed; }

    std::vector<TW_IMAGEINFO> infos;
    std::vector<TW_UINT32> sizes;
    int closed = 0;
};

// CTwain with our manager library beside the program, scanning from SANE's test scanner.
class CTwainOnSane : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(TWAINDSM_LIBRARY, m_folder.PathOf("libtwaindsm.so"));
        // The manager's SANE worker, which it finds in its own folder.
        std::filesystem::copy_file(TWAINDSM_WORKER, m_folder.PathOf("twaindsm-worker"));
        qputenv("SANE_CONFIG_DIR", SANE_FIXTURES);
        qputenv("XDG_CONFIG_HOME", m_settings.path().toUtf8());
    }

    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_configHome); }

    // Offers a message for every event of the source, as the dialog does, until it is quiet.
    static void RunEvents(PageCounter& twain)
    {
        TW_INT32 fd = -1;
        ASSERT_TRUE(twain.GetEventDescriptor(fd));
        pollfd watch {fd, POLLIN, 0};
        while (twain.IsSourceEnabled() && poll(&watch, 1, 1500) > 0)
            EXPECT_FALSE(twain.ProcessMessage({}));
    }

    TempProgramFolder m_folder;
    QByteArray m_configHome = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir m_settings;
    QWidget m_window;
};

struct SaneCase {
    bool oneSided;
    int scanning;
    int width;
    int height;
    TW_INT16 dotsPerInch;
};

class CTwainOnSaneBatch : public CTwainOnSane, public ::testing::WithParamInterface<SaneCase> {};

TEST_P(CTwainOnSaneBatch, AcquireScansTheWholeFeederAtTheAskedResolution)
{
    TestDeadline deadline(std::chrono::seconds(60), "AcquireScansTheWholeFeederAtTheAskedResolution");
    const SaneCase& c = GetParam();
    PageCounter twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    ASSERT_TRUE(twain.OpenSource());
    ASSERT_TRUE(twain.Acquire(c.oneSided, c.scanning));
    RunEvents(twain);
    ASSERT_EQ(twain.infos.size(), 10u);
    const TW_UINT32 stride = (static_cast<TW_UINT32>(c.width) + 31) / 32 * 4;
    for (size_t i = 0; i < twain.infos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ValueOf(twain.infos[i].ImageWidth), c.width);
        EXPECT_EQ(ValueOf(twain.infos[i].ImageLength), c.height);
        EXPECT_EQ(ValueOf(twain.infos[i].BitsPerPixel), 1);
        EXPECT_EQ(twain.infos[i].XResolution.Whole, c.dotsPerInch);
        EXPECT_EQ(twain.sizes[i], 40 + 8 + stride * static_cast<TW_UINT32>(c.height));
    }
    // The source stays enabled after the last page: the dialog ends the batch.
    EXPECT_TRUE(twain.IsSourceEnabled());
    EXPECT_EQ(twain.closed, 0);
    EXPECT_TRUE(twain.CloseSource());
    EXPECT_TRUE(twain.ReleaseTwain());
}

// The test scanner has no duplex source: two-sided suppliers still scan.
INSTANTIATE_TEST_SUITE_P(A4, CTwainOnSaneBatch,
                         ::testing::Values(SaneCase {true, 300, 1240, 1753, 150},
                                           SaneCase {false, 301, 2480, 3507, 300}));

TEST_F(CTwainOnSane, SourceSearchSeesTheTestScanner)
{
    TestDeadline deadline(std::chrono::seconds(60), "SourceSearchSeesTheTestScanner");
    PageCounter twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    TW_IDENTITY app {};
    TW_IDENTITY source {};
    ASSERT_TRUE(twain.CallDSM(&source, MSG_GETFIRST, &app, nullptr, DG_CONTROL, DAT_IDENTITY));
    EXPECT_STREQ(source.Manufacturer, "Noname");
    EXPECT_STREQ(source.ProductName, "frontend-tester");
    EXPECT_FALSE(twain.CallDSM(&source, MSG_GETNEXT, &app, nullptr, DG_CONTROL, DAT_IDENTITY));
}

} // namespace
