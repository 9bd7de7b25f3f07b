/*
 * Sets up tests in which a scanner application object in host mode talks to a host over loopback,
 * both inside the test process. SetUp prepares the application, a free port and two suppliers, but
 * makes no dialog and no connection. Send and Next use the peer that ConnectHost creates, so they
 * may only follow it.
 */
#include "HostDialogTest.h"

#include "CxImage.h"
#include "FreePort.h"
#include "suppliers/Supplier.h"

#include <QCoreApplication>
#include <QDir>

void WriteTestPage(const std::string& path, int width, int height)
{
    CxImage page;
    ASSERT_TRUE(page.Create(width, height, 1, CXIMAGE_FORMAT_TIF));
    for (int y = 0; y < height; ++y)
        page.DrawLine(0, y, width - 1, y, qRgb(255, 255, 255));
    for (int line = 0; line < 6; ++line) {
        // On the default 120 by 160 page the six lines lie at y 130, 122 and so on to 90, and end
        // at x 100, 85 and 70 in turn.
        const int y = height - 30 - line * 8;
        page.DrawLine(20, y, width - 20 - (line % 3) * 15, y, qRgb(0, 0, 0));
    }
    ASSERT_TRUE(page.Save(path));
}

void HostDialogTest::SetUp()
{
    m_app = std::make_unique<CScannerApp>();
    m_app->m_bHostMode = true;
    m_port = FreePort();
    m_app->m_nPort = static_cast<int32_t>(m_port);
    Supplier supplier;
    supplier.NAID = m_supplierId;
    supplier.NABusName = "O'Brien & Sons Ltd.";
    supplier.NAUserRef = "OBR01";
    supplier.NARecType = "S";
    supplier.NASeq = "A1";
    StoreSupplier(m_app->m_suppliers, supplier);
    Supplier other = supplier;
    other.NAID = 7;
    other.NABusName = "Green Valley";
    other.NAUserRef = "GRE01";
    StoreSupplier(m_app->m_suppliers, other);
    m_app->InitFolders();
}

void HostDialogTest::TearDown()
{
    m_host.reset();
}

std::string HostDialogTest::SupplierFolderName() const
{
    // The apostrophe, ampersand and full stop drop out of the name, while both spaces around the
    // ampersand stay.
    return std::to_string(m_supplierId) + "-OBrien  Sons Ltd";
}

void HostDialogTest::ConnectHost()
{
    m_host = std::make_unique<HostPeer>([] { QCoreApplication::processEvents(); });
    ASSERT_TRUE(m_host->Connect("127.0.0.1", m_port, 60000));
    // Takes the greeting here, so a test's first Next() gives what follows it.
    ASSERT_EQ(Next(), "CONNECTED:");
}

void HostDialogTest::Send(const std::string& message)
{
    ASSERT_TRUE(m_host->Send(message));
}

std::string HostDialogTest::Next(int timeoutMs)
{
    const auto message = m_host->NextMessage(timeoutMs);
    return message ? *message : std::string("<none>");
}

std::vector<std::string> HostDialogTest::FilesIn(const std::string& folder) const
{
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}
