/*
 * Drives the invoice browser dialog through its host commands and through clicks and keys, and
 * checks what it then shows. A test puts invoice folders on a temporary store, opens the dialog
 * and, where a host is needed, connects one before sending commands. Commands arrive through the
 * event loop, so a check has to follow a wait for its effect, or a fixed pause where no effect is
 * expected. The checks read the dialog's widgets and its page map directly, while message boxes
 * are collected in m_boxes.
 */
#include "BrowserFixture.h"

#include "EventPump.h"
#include "NamedPipePage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {
// Out of name order, so pages shown in the order they were written would fail the sorted
// expectations.
const std::vector<std::string> kThreePages = {"2024-05-17 10-00-00-002.tif", "2024-05-03 08-30-00-001.tif",
                                              "2024-05-17 10-00-00-001.tif"};

// Drops leading spaces only; a caption of nothing but spaces becomes an empty string.
std::string Trimmed(const std::string& caption)
{
    const auto first = caption.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : caption.substr(first);
}
}

TEST_F(BrowserTest, SetInvoiceShowsTheInvoicesPagesInNameOrder)
{
    AddInvoice("INV7", kThreePages);
    // INV70 starts with INV7, so it is listed beside it, while INV8 is not. Only the row equal to
    // the requested name gets selected.
    AddInvoice("INV70", {"2024-06-01 09-00-00-001.tif"});
    AddInvoice("INV8", {"2024-06-02 09-00-00-001.tif"});
    OpenBrowser();
    ConnectHost();

    SendAndWait("SET_INVOICE:12,INV7", [&] { return !m_dlg->m_pageMap.empty(); });
    EXPECT_EQ(InvoiceRows(), (std::vector<std::string> {"INV7", "INV70"}));
    EXPECT_EQ(m_dlg->m_cbInvoice->currentText(), "INV7");
    EXPECT_EQ(m_dlg->m_nSelectedNAID, kSupplierId);
    EXPECT_EQ(PageNames(), (std::vector<std::string> {"2024-05-03 08-30-00-001.tif", "2024-05-17 10-00-00-001.tif",
                                                      "2024-05-17 10-00-00-002.tif"}));
    EXPECT_EQ(ListRows(), (std::vector<std::string> {"1", "2", "3"}));
    EXPECT_TRUE(m_dlg->m_lcPages->topLevelItem(0)->isSelected());
    // The captions are the file names without their .tif ending.
    EXPECT_EQ(Trimmed(m_dlg->PaneCaption(0)), "2024-05-03 08-30-00-001");
    EXPECT_EQ(Trimmed(m_dlg->PaneCaption(1)), "2024-05-17 10-00-00-001");
    // Labels() joins the two pane labels with a bar: the panes show neighbouring pages, here
    // indexes 0 and 1.
    EXPECT_EQ(Labels(), "1 of 3|2 of 3");
    EXPECT_FALSE(m_dlg->m_btnPrev->isEnabled());
    EXPECT_TRUE(m_dlg->m_btnNext->isEnabled());
    EXPECT_TRUE(m_dlg->m_btnPrint->isEnabled());
    EXPECT_TRUE(m_dlg->m_btnEmail->isEnabled());

    // Two steps take the left pane from index 0 to 2, the last page. Nothing is left for the right
    // pane, so its label and caption go empty.
    QTest::mouseClick(m_dlg->m_btnNext, Qt::LeftButton);
    QTest::mouseClick(m_dlg->m_btnNext, Qt::LeftButton);
    EXPECT_EQ(Labels(), "3 of 3|");
    EXPECT_FALSE(m_dlg->m_btnNext->isEnabled());
    EXPECT_TRUE(m_dlg->m_btnPrev->isEnabled());
    EXPECT_TRUE(m_dlg->m_lcPages->topLevelItem(2)->isSelected());
    EXPECT_FALSE(m_dlg->m_lcPages->topLevelItem(0)->isSelected());
    EXPECT_EQ(Trimmed(m_dlg->PaneCaption(0)), "2024-05-17 10-00-00-002");
    EXPECT_EQ(Trimmed(m_dlg->PaneCaption(1)), "");

    // Prev moves back by one page, not by a pair: index 2 becomes 1, and the last page returns on
    // the right.
    QTest::mouseClick(m_dlg->m_btnPrev, Qt::LeftButton);
    EXPECT_EQ(Labels(), "2 of 3|3 of 3");

    // A click on the first row of the page list.
    const QRect firstRow = m_dlg->m_lcPages->visualItemRect(m_dlg->m_lcPages->topLevelItem(0));
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the tree widget itself.
    QTest::mouseClick(m_dlg->m_lcPages->viewport(), Qt::LeftButton, {}, firstRow.center());
    EXPECT_EQ(m_dlg->m_nPageIndex, 0);
    EXPECT_EQ(Labels(), "1 of 3|2 of 3");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(BrowserTest, OnePageInvoiceHasNoPaging)
{
    AddInvoice("A-1", {"p1.tif"});
    OpenBrowser();
    ConnectHost();
    SendAndWait("SET_INVOICE:12,A-1", [&] { return !m_dlg->m_pageMap.empty(); });
    EXPECT_EQ(ListRows(), std::vector<std::string> {"1"});
    EXPECT_FALSE(m_dlg->m_btnPrev->isEnabled());
    EXPECT_FALSE(m_dlg->m_btnNext->isEnabled());
    // With a single page both labels stay empty; there is no "1 of 1".
    EXPECT_EQ(Labels(), "|");
    EXPECT_EQ(Trimmed(m_dlg->PaneCaption(0)), "p1");
    EXPECT_EQ(m_dlg->PaneCaption(1), "");
}

TEST_F(BrowserTest, SelectionsThatShowNothing)
{
    AddInvoice("INV7", kThreePages);
    AddInvoice("INV9", {"a.tif"});
    // A folder without a page, which must stay out of the invoice lists expected below.
    QDir().mkpath(QString::fromStdString(InvoiceFolder("NoPages")));
    OpenBrowser();
    ConnectHost();
    // Puts one invoice on display, so the next command has something it could wrongly change.
    SendAndWait("SET_INVOICE:12,INV9", [&] { return m_dlg->m_pageMap.size() == 1; });

    // A supplier that is in no row changes nothing, not even the display.
    Send("SET_INVOICE:99,INV7");
    // No change is expected, so there is no condition to wait for; the pause gives the command
    // time to arrive and be handled.
    PumpFor(200);
    EXPECT_EQ(PageNames(), std::vector<std::string> {"a.tif"});
    EXPECT_EQ(InvoiceRows(), std::vector<std::string> {"INV9"});

    // Without a comma every invoice folder holding a page is listed, none is chosen.
    SendAndWait("SET_INVOICE:12", [&] { return InvoiceRows().size() == 2; });
    EXPECT_EQ(InvoiceRows(), (std::vector<std::string> {"INV7", "INV9"}));
    EXPECT_EQ(m_dlg->m_cbInvoice->currentIndex(), -1);
    // With no invoice chosen, the page of INV9 shown before is dropped as well.
    EXPECT_TRUE(m_dlg->m_pageMap.empty());
    EXPECT_EQ(m_dlg->PaneCaption(0), "");

    // The name only filters the supplier's own folder names.
    SendAndWait("SET_INVOICE:12,..", [&] { return InvoiceRows().empty(); });
    SendAndWait("SET_INVOICE:12,../12-OBrien  Sons Ltd", [&] { return InvoiceRows().empty(); });

    // An invoice name that is only a prefix of the rows selects none of them.
    SendAndWait("SET_INVOICE: 12,INV", [&] { return InvoiceRows().size() == 2; });
    // The blank before 12 did not stop the supplier from being found, as the two rows show. INV
    // matches the start of both INV7 and INV9 but equals neither, so no pages are loaded.
    EXPECT_TRUE(m_dlg->m_pageMap.empty());
    EXPECT_FALSE(m_dlg->m_lcPages->isEnabled());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(BrowserTest, ResetEmptiesTheDisplay)
{
    AddInvoice("INV7", kThreePages);
    OpenBrowser();
    ConnectHost();
    // With three pages loaded, Print, Email and Next are enabled, so the checks after RESET see a
    // real change.
    SendAndWait("SET_INVOICE:12,INV7", [&] { return m_dlg->m_pageMap.size() == 3; });
    SendAndWait("RESET", [&] { return m_dlg->m_pageMap.empty(); });
    EXPECT_FALSE(m_dlg->m_btnPrint->isEnabled());
    EXPECT_FALSE(m_dlg->m_btnEmail->isEnabled());
    EXPECT_FALSE(m_dlg->m_btnNext->isEnabled());
    EXPECT_EQ(Labels(), "|");
    EXPECT_TRUE(ListRows().empty());
    EXPECT_FALSE(m_dlg->m_lcPages->isEnabled());
    EXPECT_EQ(m_dlg->PaneCaption(0), "");
    EXPECT_EQ(m_dlg->PaneCaption(1), "");
}

TEST_F(BrowserTest, DisconnectReleasesTheHostAndANewOneIsGreeted)
{
    AddInvoice("INV7", kThreePages);
    OpenBrowser();
    ConnectHost();
    // Whatever follows DISCONNECT in the same segment is not read.
    ASSERT_TRUE(m_host->SendRaw(std::string("DISCONNECT") + '\0' + "SET_INVOICE:12,INV7" + '\0'));
    // The dialog drops its connection object when it lets the host go, and that is the sign waited
    // for.
    EXPECT_TRUE(PumpUntil([&] { return !m_dlg->m_pConnection; }, 60000));
    EXPECT_FALSE(m_host->NextMessage(300).has_value());
    EXPECT_TRUE(m_host->PeerClosed());
    // Had the SET_INVOICE sent behind DISCONNECT been carried out, pages would be loaded here.
    EXPECT_TRUE(m_dlg->m_pageMap.empty());

    ConnectHost();
    SendAndWait("SET_INVOICE:12,INV7", [&] { return m_dlg->m_pageMap.size() == 3; });
}

TEST_F(BrowserTest, ASecondHostIsRefusedAndTheFirstKeepsWorking)
{
    AddInvoice("INV7", kThreePages);
    OpenBrowser();
    ConnectHost();
    // The dialog lives in this same thread, so the second peer must run the event loop while it
    // waits; otherwise the dialog could not react to the connection.
    HostPeer intruder([] { QCoreApplication::processEvents(); });
    ASSERT_TRUE(intruder.Connect("127.0.0.1", m_port, 60000));
    EXPECT_FALSE(intruder.NextMessage(60000).has_value()) << "closed at once, or never";
    // A missing message alone could also mean a timeout; the closed connection shows that the host
    // was turned away.
    EXPECT_TRUE(intruder.PeerClosed());
    SendAndWait("SET_INVOICE:12,INV7", [&] { return m_dlg->m_pageMap.size() == 3; });
}

TEST_F(BrowserTest, CloseDownEndsTheDialog)
{
    OpenBrowser();
    ConnectHost();
    Send("CLOSE_DOWN");
    // The dialog is shown without exec(), so its end is seen by its becoming invisible.
    EXPECT_TRUE(PumpUntil([&] { return !m_dlg->isVisible(); }, 60000));
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
}

TEST_F(BrowserTest, InHostModeOnlyEscapeAndTheHostEndTheDialog)
{
    OpenBrowser();
    EXPECT_FALSE(m_dlg->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(m_dlg->m_cbSupplier->isVisible());
    EXPECT_FALSE(m_dlg->m_cbInvoice->isVisible());
    EXPECT_FALSE(m_dlg->m_btnClose->isVisible());
    EXPECT_FALSE(m_dlg->m_btnFirst->isVisible());
    EXPECT_FALSE(m_dlg->m_btnLast->isVisible());
    // A close request, as a window manager would send it, must be ignored in this mode.
    m_dlg->close();
    EXPECT_TRUE(m_dlg->isVisible());
    // Return often triggers a default button in a QDialog; here it must not end the dialog.
    QTest::keyClick(m_dlg.get(), Qt::Key_Return);
    EXPECT_TRUE(m_dlg->isVisible());
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
}

TEST_F(BrowserTest, AccountsModeShowsTheCloseButton)
{
    // Set before OpenBrowser, which constructs the dialog, so the mode already holds during
    // construction.
    m_app->m_bAccountsMode = true;
    AddInvoice("INV7", {"p1.tif"});
    OpenBrowser();
    EXPECT_TRUE(m_dlg->m_btnClose->isVisible());
    // The button is visible from the start but stays disabled until an invoice has been loaded.
    EXPECT_FALSE(m_dlg->m_btnClose->isEnabled());
    ConnectHost();
    SendAndWait("SET_INVOICE:12,INV7", [&] { return m_dlg->m_btnClose->isEnabled(); });
    QTest::mouseClick(m_dlg->m_btnClose, Qt::LeftButton);
    EXPECT_FALSE(m_dlg->isVisible());
}

TEST_F(BrowserTest, UserSelectionWithoutHostMode)
{
    m_app->m_bHostMode = false;
    AddInvoice("INV7", kThreePages);
    OpenBrowser();
    ASSERT_TRUE(m_dlg->m_cbSupplier->isVisible());
    // Added by hand, because the list has not been filled for any supplier yet.
    m_dlg->m_cbInvoice->addItem("INV7");
    m_dlg->m_cbInvoice->setCurrentIndex(0);
    // The handler is called directly, in place of a user's choice. Exactly one box is expected, so
    // the changes to the combo box above must not raise one themselves.
    m_dlg->OnCbnSelchangeInvoice();
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string> {"Please select a valid Supplier before loading scanned documents"});

    m_dlg->m_cbSupplier->setCurrentIndex(m_dlg->m_cbSupplier->findData(kSupplierId));
    m_dlg->OnCbnSelchangeSupplier();
    // A single row shows that choosing the supplier replaced the list: the INV7 added by hand
    // would otherwise appear twice.
    EXPECT_EQ(InvoiceRows(), std::vector<std::string> {"INV7"});
    m_dlg->m_cbInvoice->setCurrentIndex(0);
    m_dlg->OnCbnSelchangeInvoice();
    EXPECT_EQ(m_dlg->m_pageMap.size(), 3u);
}

// The linker commits ids with a dot; the search for "<id>*.*" must find their folders.
TEST_F(BrowserTest, InvoiceIdsWithADotAreBrowsed)
{
    AddInvoice("INV7.1", {"p1.tif", "p2.tif"});
    AddInvoice("INV7.10", {"p1.tif"});
    AddInvoice("INV7.1.x", {"p1.tif"});
    AddInvoice("INV7.2", {"p1.tif"});
    OpenBrowser();
    ConnectHost();
    SendAndWait("SET_INVOICE:12,INV7.1", [&] { return m_dlg->m_pageMap.size() == 2; });
    // A dot sorts before a digit, so INV7.1.x comes ahead of INV7.10. INV7.2 does not start with
    // INV7.1 and is left out.
    EXPECT_EQ(InvoiceRows(), (std::vector<std::string> {"INV7.1", "INV7.1.x", "INV7.10"}));
    EXPECT_EQ(m_dlg->m_cbInvoice->currentText(), "INV7.1");
    EXPECT_EQ(PageNames(), (std::vector<std::string> {"p1.tif", "p2.tif"}));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(BrowserTest, ANamedPipeAmongThePagesIsShownEmptyWithoutBlocking)
{
    AddInvoice("INV7", {"p1.tif", "p3.tif"});
    // Opening a named pipe for reading normally blocks until a writer appears, which would freeze
    // the dialog. Its name sorts between the two real pages.
    const NamedPipePage pipe(InvoiceFolder("INV7") + "/p2.tif");
    ASSERT_TRUE(pipe.Created());
    OpenBrowser();
    ConnectHost();
    SendAndWait("SET_INVOICE:12,INV7", [&] { return m_dlg->m_pageMap.size() == 3; });
    EXPECT_FALSE(pipe.ReaderWasStuck());
    EXPECT_EQ(PageNames(), (std::vector<std::string> {"p1.tif", "p2.tif", "p3.tif"}));
    // Keys count from 0 in name order, so the pipe is page 1: it keeps its place but holds no
    // valid image.
    EXPECT_TRUE(m_dlg->m_pageMap.at(0)->IsValid());
    EXPECT_FALSE(m_dlg->m_pageMap.at(1)->IsValid());
}

TEST_F(BrowserTest, MissingInvoiceFolderOrPages)
{
    AddInvoice("INV7", {"p1.tif"});
    QDir().mkpath(QString::fromStdString(InvoiceFolder("Empty")));
    OpenBrowser();
    // Supplier and rows are set directly, since a folder that does not exist could not get into
    // the list through a command.
    m_dlg->m_nSelectedNAID = kSupplierId;
    m_dlg->m_cbInvoice->addItem("Gone");
    m_dlg->m_cbInvoice->addItem("Empty");
    m_dlg->m_cbInvoice->setCurrentIndex(0);
    m_dlg->LoadInvoicePages();
    m_dlg->m_cbInvoice->setCurrentIndex(1);
    m_dlg->LoadInvoicePages();
    // The row is still Empty, yet the box expected is the one about the supplier, so the supplier
    // is checked before the invoice folder.
    m_dlg->m_nSelectedNAID = 99;
    m_dlg->LoadInvoicePages();
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string> {"No scanned documents found for this Invoice",
                                                           "No documents found for this invoice",
                                                           "Supplier does not exist!"}));
}

TEST_F(BrowserTest, TheDialogLooksRight)
{
    AddInvoice("INV 1001", kThreePages);
    OpenBrowser();
    // Leaves a maximised state, if there is one, so that the size set next takes effect.
    m_dlg->showNormal();
    m_dlg->resize(900, 900);
    ConnectHost();
    SendAndWait("SET_INVOICE:12,INV 1001", [&] { return m_dlg->m_pageMap.size() == 3; });
    // Gives pending layout and paint events time to run before the picture is taken.
    PumpFor(100);
    const QImage shot = m_dlg->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Only the saving is checked; how the dialog looks is for a person to judge from the picture.
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + "/browser_dialog.png"));
}
