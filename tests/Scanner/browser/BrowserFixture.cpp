/*
 * Builds the store folders, opens the dialog and reads back what it shows, for the browser tests.
 * Folder paths grow from the processed directory through the supplier to the invoice. The readers
 * use m_dlg without a check, so OpenBrowser has to come first.
 */
#include "BrowserFixture.h"

#include "EventPump.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTreeWidget>

void BrowserTest::TearDown()
{
    HostDialogTest::TearDown();
    m_dlg.reset();
}

std::string BrowserTest::SupplierFolder() const
{
    return m_app->GetProcessedDir() + "/" + SupplierFolderName();
}

std::string BrowserTest::InvoiceFolder(const std::string& invoice) const
{
    return SupplierFolder() + "/" + invoice;
}

void BrowserTest::AddInvoice(const std::string& invoice, const std::vector<std::string>& pages)
{
    // Creates missing parent folders too, and does no harm if the folder exists.
    QDir().mkpath(QString::fromStdString(InvoiceFolder(invoice)));
    for (const std::string& name : pages)
        WriteTestPage(InvoiceFolder(invoice) + "/" + name);
}

void BrowserTest::OpenBrowser()
{
    m_dlg = std::make_unique<CBrowserDlg>();
    m_dlg->show();
}

void BrowserTest::SendAndWait(const std::string& message, const std::function<bool()>& done)
{
    Send(message);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(PumpUntil(done, 60000)) << message;
}

// Keeps what follows the last slash. Without a slash, npos + 1 wraps to 0 and the whole name
// stays.
std::vector<std::string> BrowserTest::PageNames() const
{
    std::vector<std::string> names;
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
