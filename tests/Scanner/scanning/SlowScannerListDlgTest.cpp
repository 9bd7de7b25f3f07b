// The dialog where SANE's scanner list is slow: net.conf names a host whose packets are all
// dropped, so listing waits about two minutes for it. The right click on Scan waits for the list
// with the window answering and a note that it is looking for scanners, which the user can close;
// the scanner choice comes once the list is back.
#include "DroppingHost.h"
#include "ScannerDlgFixture.h"

#include "EventPump.h"
#include "TestDeadline.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>

namespace {
// The manager's note while it looks for scanners.
const QString kNoteTitle = QStringLiteral("Scanners");

QDialog* ShownDialog(const std::function<bool(QDialog&)>& matches)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && matches(*dialog))
            return dialog;
    }
    return nullptr;
}

// The Close button of the shown note, or null.
QPushButton* NoteCloseButton()
{
    QDialog* note = ShownDialog([](QDialog& dialog) { return dialog.windowTitle() == kNoteTitle; });
    if (!note)
        return nullptr;
    for (QPushButton* button : note->findChildren<QPushButton*>())
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QStringLiteral("Close"))
            return button;
    return nullptr;
}

// The shown scanner choice: a dialog, not the note, with a list of scanners; or null.
QListWidget* ShownScannerChoice()
{
    QDialog* choice = ShownDialog([](QDialog& dialog) {
        return dialog.windowTitle() != kNoteTitle && dialog.findChild<QListWidget*>() != nullptr;
    });
    return choice ? choice->findChild<QListWidget*>() : nullptr;
}

class SlowScannerListDlgTest : public ScannerDlgFixture {
protected:
    const char* ManagerLibrary() const override { return TWAINDSM_LIBRARY; }

    void SetUp() override
    {
        ScannerDlgFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string whyNot;
        if (!m_host.Start(whyNot))
            GTEST_SKIP() << "no dropping host here: " << whyNot;
        const std::string config = m_host.ClientConfigFolder();
        setenv("SANE_CONFIG_DIR", config.c_str(), 1);
        m_app->SetManufacturer("Noname");
        m_app->SetProduct("frontend-tester");
        AddSuppliers();
        OpenDialog();
        // Choosing the supplier enables Scan.
        m_dlg->m_cbSupplier->setCurrentIndex(m_dlg->m_cbSupplier->findData(7));
        m_dlg->OnCbnSelchangeSupplier();
    }

    void RightClickScan()
    {
        m_dlg->OnContextMenu(m_dlg->m_btnScan->mapToGlobal(m_dlg->m_btnScan->rect().center()));
    }

    // Calls look every 100 ms while the test serves events, nested loops of the dialog or the
    // manager included.
    void Watch(const std::function<void()>& look)
    {
        QObject::connect(&m_watch, &QTimer::timeout, look);
        m_watch.start(100);
    }

    DroppingHost m_host;
    QTimer m_watch;
};

// The choice waits for the list, which takes as long as the dropped host keeps SANE waiting.
class SlowScannerListDlgLongTest : public SlowScannerListDlgTest {};
}

TEST_F(SlowScannerListDlgLongTest, RightClickOnScanOffersTheScannerChoiceOnceTheListIsBack)
{
    using namespace std::chrono_literals;
    TestDeadline deadline(280s, "RightClickOnScanOffersTheScannerChoiceOnceTheListIsBack");
    QStringList offered;
    bool shown = false;
    Watch([&] {
        if (QListWidget* list = shown ? nullptr : ShownScannerChoice()) {
            shown = true;
            for (int row = 0; row < list->count(); ++row)
                offered << list->item(row)->text();
            qobject_cast<QDialog*>(list->window())->reject();
        }
    });
    RightClickScan();
    ASSERT_TRUE(PumpUntil([&] { return shown || !m_boxes.Texts().empty(); }, 200000)) << "no scanner choice";
    ASSERT_TRUE(shown) << "a box instead: " << m_boxes.Texts().front();
    EXPECT_TRUE(offered.filter(QStringLiteral("frontend-tester")).size() == 1) << offered.join(" | ").toStdString();
    PumpFor(500);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_TRUE(m_dlg->m_btnScan->isEnabled());
}

TEST_F(SlowScannerListDlgTest, ClosingTheLookingNoteLeavesTheWindowUsable)
{
    using namespace std::chrono_literals;
    TestDeadline deadline(120s, "ClosingTheLookingNoteLeavesTheWindowUsable");
    const bool scanEnabled = m_dlg->m_btnScan->isEnabled();
    QElapsedTimer clock;
    qint64 closedAt = -1;
    Watch([&] {
        if (QPushButton* close = closedAt < 0 ? NoteCloseButton() : nullptr) {
            closedAt = clock.elapsed();
            EXPECT_TRUE(close->window()->grab().save(QStringLiteral(ARTIFACT_DIR "/looking-for-scanners.png")));
            close->click();
        }
    });
    clock.start();
    RightClickScan();
    const qint64 rightClickReturnedAt = clock.elapsed();
    ASSERT_TRUE(PumpUntil([&] { return closedAt >= 0 || !m_boxes.Texts().empty(); }, 30000))
        << "no note that the manager looks for scanners";
    ASSERT_GE(closedAt, 0) << "a box instead: " << m_boxes.Texts().front();
    // The right click came back at once, or once the note was closed: the window answers.
    EXPECT_LT(rightClickReturnedAt - closedAt, 5000) << "the right click waited on after the note was closed";
    PumpFor(1000);
    EXPECT_EQ(NoteCloseButton(), nullptr) << "the note is still shown";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a dialog still holds the window";
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts().front();
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_EQ(m_dlg->m_btnScan->isEnabled(), scanEnabled);
}
