/*
 * Runs a role dialog through its life as a window: opening and saving its placement, laying out
 * two panes with their captions, moving the focus with Enter, and reaching the About box by
 * command or context menu. Most checks resize or send events to a shown dialog and then read the
 * panes back. Steps that open something modal are queued beforehand, because the opening call does
 * not return until the box or menu is closed. Settings and pages live in temporary folders that
 * each test gets afresh.
 */
#include "roles/CAboutDlg.h"
#include "panes/CZoomablePreviewView.h"
#include "PanePages.h"
#include "Profile.h"
#include "TestRoleDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
class RoleDialogTest : public ::testing::Test {
protected:
    RoleDialogTest()
    {
        // Has to come before a dialog opens its settings, since the path applies to QSettings
        // objects made afterwards. Each test thus starts with an empty profile and leaves the
        // user's own alone.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
        SetProfileKey("Role Test");
    }

    // A dialog shown at a normal size (a first start opens maximised).
    std::unique_ptr<CTestRoleDlg> ShownDialog(int outerWidth = 700)
    {
        auto dialog = std::make_unique<CTestRoleDlg>();
        dialog->setWindowState(Qt::WindowNoState);
        dialog->show();
        // Done after show, because the width of the window frame is not reliably known before.
        SetOuterWidth(*dialog, outerWidth);
        return dialog;
    }

    // Resizes the window so that its width with the frame is outerWidth.
    static void SetOuterWidth(QWidget& dialog, int outerWidth)
    {
        // Captions are padded by the outer width, so the frame is taken off before resizing: with
        // a frame 4 wide, an outer width of 801 needs a client width of 797.
        const int frame = dialog.frameGeometry().width() - dialog.width();
        dialog.resize(outerWidth - frame, 560);
    }

    std::string SavedPage(const char* name, CxImage& page)
    {
        const std::string path = m_pages.filePath(QString::fromLatin1(name)).toStdString();
        // Saving gives the page the path its caption is made from; a page fresh from DottedPage
        // has none.
        EXPECT_TRUE(page.Save(path));
        return path;
    }

    // Runs a step once the next modal dialog or popup is up (after the caller starts it).
    static void WhenModalUp(std::function<void()> step)
    {
        // A zero timer fires from an event loop, and the next one to run is normally that of the
        // modal dialog or menu. The step must close what it finds, or the caller hangs in that
        // loop.
        QTimer::singleShot(0, std::move(step));
    }

    QTemporaryDir m_profile;
    QTemporaryDir m_pages;
};

size_t Blanks(const std::string& caption)
{
    // Gives npos, not a count, for a caption that is empty or made of blanks alone.
    return caption.find_first_not_of(' ');
}
}

TEST_F(RoleDialogTest, IsARealTopLevelWindowWithAMaximiseBox)
{
    CTestRoleDlg dialog;
    const Qt::WindowFlags flags = dialog.windowFlags();
    // A QDialog is of type Qt::Dialog by default, so this fails if the dialog does not set its own
    // window type.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.m_hIcon.isNull());
}

TEST_F(RoleDialogTest, OpensMaximisedFirstAndThenWhereItWasLeft)
{
    {
        CTestRoleDlg dialog;
        EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
        dialog.show();
        dialog.setWindowState(Qt::WindowNoState);
        dialog.setGeometry(40, 30, 640, 500);
        // Closing the dialog stores the placement, which the second dialog reads when it is
        // constructed.
        dialog.reject();
    }
    EXPECT_EQ(OpenProfile()->value("TestDlg/Placement").toString(), "1,40,30,640,500");
    CTestRoleDlg again;
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again.geometry(), QRect(40, 30, 640, 500));
}

TEST_F(RoleDialogTest, PanesFollowTheirPlaceholdersAndFittedPanesRefit)
{
    auto dialog = ShownDialog();
    CxImage page = DottedPage(1000, 1400, {});
    dialog->ShowPaneImage(0, &page, false);
    dialog->ShowPaneImage(1, &page, false);
    CZoomablePreviewView* zoomed = dialog->PaneFrame(1)->GetActiveView();
    // Pane 1 leaves the fitted state while pane 0 stays in it, so one resize tests both rules.
    zoomed->ZoomIn(std::nullopt, 1.25f);
    const float zoomedScale = zoomed->Zoom().Scale();
    const QSize fittedBefore = dialog->PaneFrame(0)->GetActiveView()->Zoom().ZoomedSize();

    dialog->resize(900, 700);
    for (int pane = 0; pane < CRoleDialog::kPaneCount; ++pane) {
        EXPECT_EQ(dialog->PaneFrame(pane)->geometry(), dialog->m_pane[pane].m_pPlaceholder->geometry()) << pane;
        EXPECT_EQ(dialog->m_pane[pane].m_pTemplate->m_rcFrame, dialog->m_pane[pane].m_pPlaceholder->geometry());
    }
    const CZoomablePreviewView* fitted = dialog->PaneFrame(0)->GetActiveView();
    EXPECT_TRUE(fitted->IsFitted());
    // Shows that the resize really changed the fit; the checks after it would also hold for a
    // picture that never moved.
    EXPECT_NE(fitted->Zoom().ZoomedSize(), fittedBefore);
    const QSize client = fitted->viewport()->size();
    const QSize picture = fitted->Zoom().ZoomedSize();
    EXPECT_TRUE(picture.width() == client.width() || picture.height() == client.height());
    EXPECT_EQ(zoomed->Zoom().Scale(), zoomedScale);  // a zoomed pane keeps its zoom
    EXPECT_FALSE(zoomed->IsFitted());
}

TEST_F(RoleDialogTest, CaptionsCarryTheFileNamePaddedByTheWindowWidth)
{
    auto dialog = ShownDialog();
    CxImage page = DottedPage(100, 140, {});
    SavedPage("2014-03-05 14-07-09-001.tif", page);
    struct Case {
        int width;
        size_t blanks;
    };
    for (const Case& c : {Case{700, 0}, Case{800, 0}, Case{801, 1}, Case{813, 1}, Case{814, 2}, Case{1200, 31}}) {
        SetOuterWidth(*dialog, c.width);
        // A window system may refuse a size, and the expected blanks are right only for exactly
        // this outer width.
        ASSERT_EQ(dialog->frameGeometry().width(), c.width);
        dialog->ShowPaneImage(0, &page, true);
        EXPECT_EQ(dialog->PaneCaption(0), std::string(c.blanks, ' ') + "2014-03-05 14-07-09-001") << c.width;
    }
    // Narrower again: the old blanks go before the new ones come.
    SetOuterWidth(*dialog, 900);
    // The resize alone renews the caption, without the page being shown again. 900 is 100 over
    // 800, and 100 / 13 rounded up gives 8.
    EXPECT_EQ(dialog->PaneCaption(0), std::string(8, ' ') + "2014-03-05 14-07-09-001");
    SetOuterWidth(*dialog, 801);
    // Blanks added on top of the old ones would make nine here.
    EXPECT_EQ(Blanks(dialog->PaneCaption(0)), 1u);

    dialog->ShowPaneImage(0, nullptr, false);
    EXPECT_EQ(dialog->PaneCaption(0), "");
    SetOuterWidth(*dialog, 1000);
    // A width of 1000 would call for 16 blanks, but a cleared caption stays empty.
    EXPECT_EQ(dialog->PaneCaption(0), "");
}

TEST_F(RoleDialogTest, ResizingStripsBlanksTheFileNameBeganWith)
{
    auto dialog = ShownDialog(800);
    CxImage page = DottedPage(100, 140, {});
    SavedPage("  spaced & named.tif", page);
    dialog->ShowPaneImage(1, &page, false);
    // At 800 the width adds no blanks, so both come from the file name.
    EXPECT_EQ(dialog->PaneCaption(1), "  spaced & named");
    SetOuterWidth(*dialog, 814);
    EXPECT_EQ(dialog->PaneCaption(1), "  spaced & named");  // two blanks: the width's
    SetOuterWidth(*dialog, 700);
    // The resize to 814 stripped the name's two blanks and added two of its own. They look the
    // same but go away at 700, so the name's blanks are lost for good until the page is shown
    // again.
    EXPECT_EQ(dialog->PaneCaption(1), "spaced & named");
}

TEST_F(RoleDialogTest, APageWithoutAPathIsCaptionedWithBlanksAlone)
{
    auto dialog = ShownDialog(830);
    CxImage page = DottedPage(100, 140, {});
    dialog->ShowPaneImage(0, &page, false);
    // 830 is 30 over 800, which makes three blanks in front of an empty name.
    EXPECT_EQ(dialog->PaneCaption(0), "   ");
    SetOuterWidth(*dialog, 700);  // nothing left after stripping: not written
    EXPECT_EQ(dialog->PaneCaption(0), "   ");
}

TEST_F(RoleDialogTest, EnterMovesTheFocusAndWrapsWithoutClosing)
{
    auto dialog = ShownDialog();
    // Qt reports a focus widget for the active window, so without this focusWidget could be null
    // and the key would have no target.
    QApplication::setActiveWindow(dialog.get());
    bool clicked = false;
    QObject::connect(static_cast<QAbstractButton*>(dialog->m_controls.at(CTestRoleDlg::IDC_OK)),
                     &QAbstractButton::clicked, [&clicked] { clicked = true; });
    dialog->m_controls.at(CTestRoleDlg::IDC_EDIT)->setFocus();
    const int order[] = {CTestRoleDlg::IDC_OK, CTestRoleDlg::IDC_NEXT, CTestRoleDlg::IDC_CHECK, CTestRoleDlg::IDC_EDIT,
                         CTestRoleDlg::IDC_OK, CTestRoleDlg::IDC_NEXT};
    for (int id : order) {
        // The key goes to whichever control has the focus now, so each step starts where the last
        // one ended. After the edit field the order begins again at OK.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dialog->m_controls.at(id)) << id;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), dialog->m_controls.at(CTestRoleDlg::IDC_CHECK));
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(dialog->isVisible());
    // Zero is also the result of a rejected dialog, so this rules out acceptance, and the
    // visibility check before it rules out closing.
    EXPECT_EQ(dialog->result(), 0);
}

TEST_F(RoleDialogTest, TheAboutItemFollowsString101)
{
    CTestRoleDlg dialog;
    QWidget parent;
    const std::unique_ptr<QMenu> menu = dialog.WindowMenu().CreateMenu(&parent);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[0]->isSeparator());
    EXPECT_EQ(menu->actions()[1]->text(), "&About Scanner...");
    // The item carries the number that OnSysCommand answers with the About box.
    EXPECT_EQ(menu->actions()[1]->data().toInt(), 16);

    CTestRoleDlg withoutString("");
    EXPECT_TRUE(withoutString.WindowMenu().IsEmpty());
}

TEST_F(RoleDialogTest, CommandsSixteenToThirtyOneOpenTheAboutBox)
{
    CTestRoleDlg dialog;
    struct Case {
        int command;
        bool opens;
    };
    // The range is tested on both sides of each end. 16 to 31 are the numbers that give 16 once
    // their low four bits are cleared: 31 does, 32 does not.
    for (const Case& c : {Case{16, true}, Case{17, true}, Case{31, true}, Case{15, false}, Case{32, false},
                          Case{0xF060, false}}) {
        bool opened = false;
        WhenModalUp([&opened] {
            if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                opened = true;
                about->reject();
            }
        });
        dialog.OnSysCommand(c.command);
        // If no box opened, the queued step has not run yet. It runs here, while the variable it
        // refers to still exists, and cannot disturb the next case.
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, c.opens) << c.command;
    }
}

TEST_F(RoleDialogTest, ARightClickOnTheBackgroundOffersTheAboutItem)
{
    auto dialog = ShownDialog();
    const QPoint background(dialog->width() / 2, dialog->height() - 8);
    // Makes sure the point is bare dialog, so that the event tests the background and not some
    // control.
    ASSERT_EQ(dialog->childAt(background), nullptr);
    bool aboutOpened = false;
    WhenModalUp([&aboutOpened] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        // Queued before the item is chosen, because the About box then runs its own loop inside
        // the key click below.
        WhenModalUp([&aboutOpened] {
            if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                aboutOpened = true;
                about->reject();
            }
        });
        // Entry 0 is the separator, so the About item is entry 1.
        popup->setActiveAction(popup->actions().at(1));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, background, dialog->mapToGlobal(background));
    // Returns after both the menu and the About box are closed, so the flag can be checked
    // straight away.
    QApplication::sendEvent(dialog.get(), &onBackground);
    EXPECT_TRUE(aboutOpened);

    // Over a button, or inside a pane, no menu comes up.
    for (QWidget* target : {dialog->m_controls.at(CTestRoleDlg::IDC_NEXT),
                            dialog->PaneFrame(0)->GetActiveView()->viewport()}) {
        bool popped = false;
        WhenModalUp([&popped] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popped = true;
                // Closes an unexpected menu, so that the test fails instead of hanging.
                popup->close();
            }
        });
        QContextMenuEvent onControl(QContextMenuEvent::Mouse, QPoint(3, 3), target->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(target, &onControl);
        QCoreApplication::processEvents();
        EXPECT_FALSE(popped);
    }
}
