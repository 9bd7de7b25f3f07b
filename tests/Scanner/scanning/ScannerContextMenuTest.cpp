#include "ScannerDlgFixture.h"

#include "roles/CAboutDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
const TW_IDENTITY kCanon = MakeSource("Canon", "Scanner", "LiDE 400");

// A right click where the user makes it: the event goes to the widget under the point and
// reaches the dialog when that widget has no menu of its own.
void RightClick(QWidget* target)
{
    const QPoint local = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);
}

class ScannerContextMenuTest : public ScannerDlgFixture {
protected:
    void SetUp() override
    {
        ScannerDlgFixture::SetUp();
        AddSuppliers();
        ScriptSources({kCanon}, 0);
        OpenDialog();
    }

    // Right-clicks the target; a menu that comes up has its About item chosen. Whether the
    // About box then opened.
    bool AboutOpenedByRightClick(QWidget* target)
    {
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            QTimer::singleShot(0, [&opened] {
                if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                    opened = true;
                    about->reject();
                }
            });
            popup->setActiveAction(popup->actions().at(1));
            QTest::keyClick(popup, Qt::Key_Return);
        });
        RightClick(target);
        QCoreApplication::processEvents();
        return opened;
    }

    void ChooseSupplier()
    {
        m_dlg->m_cbSupplier->setCurrentIndex(0);
        m_dlg->OnCbnSelchangeSupplier();
    }
};
}

TEST_F(ScannerContextMenuTest, TheBackgroundOffersTheAboutItem)
{
    EXPECT_TRUE(AboutOpenedByRightClick(m_dlg->m_controls.at(CScannerDlg::IDC_SUPPLIER_LABEL)));
    ChooseSupplier();
    EXPECT_TRUE(AboutOpenedByRightClick(m_dlg->m_stCurrentScanner));
    EXPECT_EQ(Count(DAT_IDENTITY, MSG_USERSELECT), 0);
}

TEST_F(ScannerContextMenuTest, ScanKeepsItsOwnRightClick)
{
    EXPECT_FALSE(AboutOpenedByRightClick(m_dlg->m_btnScan)) << "disabled Scan: no menu";
    EXPECT_EQ(Count(DAT_IDENTITY, MSG_USERSELECT), 0) << "disabled Scan: no scanner choice";

    ChooseSupplier();
    EXPECT_FALSE(AboutOpenedByRightClick(m_dlg->m_btnScan));
    EXPECT_EQ(Count(DAT_IDENTITY, MSG_USERSELECT), 1);
    EXPECT_EQ(m_app->GetProduct(), "LiDE 400");
}
