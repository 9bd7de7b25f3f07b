/*
 * Sets up the scene for the Invoice Browser tests: an application in host mode with two suppliers,
 * page files on disk, the dialog, and a peer that plays the host over loopback. SetUp builds the
 * application, which the folder helpers ask for paths. OpenBrowser must run before the helpers
 * that read the dialog, and ConnectHost before Send, SendAndWait or Next, because they use those
 * objects without a null check.
 */
#include "BrowserFixture.h"

#include "CxImage.h"
#include "EventPump.h"
#include "FreePort.h"
#include "Supplier.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTreeWidget>

void WriteBrowserPage(const std::string& path, int width, int height)
{
    CxImage page;
    // A failed ASSERT_TRUE returns from this function only, so the calling test runs on with the
    // failure recorded.
    ASSERT_TRUE(page.Create(width, height, 1, CXIMAGE_FORMAT_TIF));
    for (int y = 0; y < height; ++y)
        page.DrawLine(0, y, width - 1, y, qRgb(255, 255, 255));
    for (int line = 0; line < 6; ++line) {
        // On the default 120 by 160 page the lines lie at y 130, 122 and so on to 90, and end in
        // turn at x 100, 85 and 70.
        const int y = height - 30 - line * 8;
        page.DrawLine(20, y, width - 20 - (line % 3) * 15, y, qRgb(0, 0, 0));
    }
    ASSERT_TRUE(page.Save(path));
}

void BrowserTest::SetUp()
{
    m_app = std::make_unique<CScannerApp>();
    m_app->m_bHostMode = true;
    m_port = FreePort();
    m_app->m_nPort = static_cast<int32_t>(m_port);
    Supplier supplier;
    supplier.NAID = kSupplierId;
    supplier.NABusName = "O'Brien & Sons Ltd.";
    supplier.NAUserRef = "OBR01";
    supplier.NARecType = "S";
    supplier.NASeq = "A1";
    StoreSupplier(m_app->m_suppliers, supplier);
    // The copy keeps the sequence "A1", so the two keys differ by id alone and supplier 7 sorts
    // before supplier 12.
    Supplier other = supplier;
    other.NAID = 7;
    other.NABusName = "Green Valley";
    other.NAUserRef = "GRE01";
    StoreSupplier(m_app->m_suppliers, other);
    m_app->InitFolders();
}

void BrowserTest::TearDown()
{
    // The peer goes first and then the dialog, both while m_app still exists; m_app is freed later
    // with the fixture's members.
    m_host.reset();
    m_dlg.reset();
}

std::string BrowserTest::SupplierFolder() const
{
    // The apostrophe, ampersand and full stop are dropped from the business name, while both
    // spaces around the ampersand stay. The 12 is kSupplierId written out, so the two must change
    // together.
    return m_app->GetProcessedDir() + "/12-OBrien  Sons Ltd";
}

std::string BrowserTest::InvoiceFolder(const std::string& invoice) const
{
    return SupplierFolder() + "/" + invoice;
}

void BrowserTest::AddInvoice(const std::string& invoice, const std::vector<std::string>& pages)
{
    // mkpath also makes missing parents and accepts an existing folder, so pages can be added to
    // an invoice in several calls.
    QDir().mkpath(QString::fromStdString(InvoiceFolder(invoice)));
    for (const std::string& name : pages)
        WriteBrowserPage(InvoiceFolder(invoice) + "/" + name);
}

void BrowserTest::OpenBrowser()
{
    m_dlg = std::make_unique<CBrowserDlg>();
    m_dlg->show();
}

void BrowserTest::ConnectHost()
{
    // The dialog lives on this same thread, so it can only answer if events are processed while
    // the peer waits.
    m_host = std::make_unique<HostPeer>([] { QCoreApplication::processEvents(); });
    ASSERT_TRUE(m_host->Connect("127.0.0.1", m_port, 3000));
    // Taking the greeting here leaves the first Next() of a test for the answer to its own
    // command.
    ASSERT_EQ(Next(), "CONNECTED:");
}

void BrowserTest::Send(const std::string& message)
{
    ASSERT_TRUE(m_host->Send(message));
}

void BrowserTest::SendAndWait(const std::string& message, const std::function<bool()>& done)
{
    Send(message);
    ASSERT_TRUE(PumpUntil(done, 3000)) << message;
}

std::string BrowserTest::Next(int timeoutMs)
{
    const auto message = m_host->NextMessage(timeoutMs);
    return message ? *message : std::string("<none>");
}

std::vector<std::string> BrowserTest::PageNames() const
{
    std::vector<std::string> names;
    // Names come in the map's key order. Without a slash, rfind gives npos and adding 1 wraps to
    // 0, which keeps the whole name.
    for (const auto& [key, page] : m_dlg->m_pageMap)
        names.push_back(page->GetFileName().substr(page->GetFileName().rfind('/') + 1));
    return names;
}

std::vector<std::string> BrowserTest::ListRows() const
{
    std::vector<std::string> rows;
    for (int row = 0; row < m_dlg->m_lcPages->topLevelItemCount(); ++row)
        rows.push_back(m_dlg->m_lcPages->topLevelItem(row)->text(0).toStdString());
    return rows;
}

std::vector<std::string> BrowserTest::InvoiceRows() const
{
    std::vector<std::string> rows;
    for (int row = 0; row < m_dlg->m_cbInvoice->count(); ++row)
        rows.push_back(m_dlg->m_cbInvoice->itemText(row).toStdString());
    return rows;
}

std::string BrowserTest::Labels() const
{
    return m_dlg->m_stPage0->text().toStdString() + "|" + m_dlg->m_stPage1->text().toStdString();
}

std::vector<std::string> BrowserTest::FilesIn(const std::string& folder) const
{
    std::vector<std::string> names;
    // Sorting by name makes the result independent of the file system's order; a missing folder
    // gives an empty list.
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}
