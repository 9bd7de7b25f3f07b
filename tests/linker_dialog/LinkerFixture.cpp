/*
 * Sets up the scene for the linker dialog's tests: an application in host mode with two suppliers,
 * unprocessed pages on disk, the dialog, and a peer that plays the host. SetUp builds the
 * application, and the folder helpers take their paths from it. ConnectHost must come before
 * sending or reading messages, which arrive through one queue: Next takes a single message, while
 * Until and Drain take several, and a message once taken is not seen again.
 */
#include "LinkerFixture.h"

#include "CxImage.h"
#include "DocumentStore.h"
#include "EventPump.h"
#include "FreePort.h"
#include "Supplier.h"

#include <QCoreApplication>
#include <QDir>

void WriteTestPage(const std::string& path, int width, int height)
{
    // White paper with a few lines of "text" in its upper half.
    CxImage page;
    ASSERT_TRUE(page.Create(width, height, 1, CXIMAGE_FORMAT_TIF));
    for (int y = 0; y < height; ++y)
        page.DrawLine(0, y, width - 1, y, qRgb(255, 255, 255));
    for (int line = 0; line < 6; ++line) {
        // The sixth line lies at height - 70 and the shortest ends at width - 50, so a page needs
        // at least 70 pixels each way to hold them all.
        const int y = height - 30 - line * 8;
        page.DrawLine(20, y, width - 20 - (line % 3) * 15, y, qRgb(0, 0, 0));
    }
    ASSERT_TRUE(page.Save(path));
}

void LinkerTest::SetUp()
{
    m_app = std::make_unique<CScannerApp>();
    m_app->m_bHostMode = true;
    // The application and ConnectHost must use the same port, so it is kept in the fixture as
    // well.
    m_port = FreePort();
    m_app->m_nPort = static_cast<int32_t>(m_port);
    Supplier supplier;
    supplier.NAID = kSupplierId;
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

void LinkerTest::TearDown()
{
    // The peer and then the dialog go while m_app still exists.
    m_host.reset();
    m_dlg.reset();
}

std::string LinkerTest::UnprocessedFolder() const
{
    // The id is written out, so it has to agree with kSupplierId.
    return m_app->GetUnprocessedDir() + "/42-OBrien  Sons Ltd";
}

std::string LinkerTest::ProcessedFolder() const
{
    return m_app->GetProcessedDir() + "/42-OBrien  Sons Ltd";
}

void LinkerTest::AddPages(const std::vector<std::string>& names)
{
    QDir().mkpath(QString::fromStdString(UnprocessedFolder()));
    for (const std::string& name : names)
        WriteTestPage(UnprocessedFolder() + "/" + name);
}

void LinkerTest::OpenLinker()
{
    m_dlg = std::make_unique<CLinkerDlg>();
    m_dlg->show();
}

void LinkerTest::ConnectHost()
{
    // The callback keeps the dialog's events running on this thread while the peer waits.
    m_host = std::make_unique<HostPeer>([] { QCoreApplication::processEvents(); });
    ASSERT_TRUE(m_host->Connect("127.0.0.1", m_port, 3000));
    ASSERT_EQ(Next(), "CONNECTED:");
}

void LinkerTest::Send(const std::string& message)
{
    ASSERT_TRUE(m_host->Send(message));
}

std::string LinkerTest::Next(int timeoutMs)
{
    const auto message = m_host->NextMessage(timeoutMs);
    return message ? *message : std::string("<none>");
}

std::vector<std::string> LinkerTest::Until(const std::string& prefix, int timeoutMs)
{
    std::vector<std::string> messages;
    for (;;) {
        const std::string message = Next(timeoutMs);
        messages.push_back(message);
        if (message == "<none>" || message.rfind(prefix, 0) == 0)
            return messages;
    }
}

std::vector<std::string> LinkerTest::Drain(int ms)
{
    m_host->Drain(ms);
    std::vector<std::string> messages;
    // A timeout of 0 ends the loop once no message is ready; an empty result means that none came.
    while (auto message = m_host->NextMessage(0))
        messages.push_back(*message);
    return messages;
}

std::vector<std::string> LinkerTest::FilesIn(const std::string& folder) const
{
    std::vector<std::string> names;
    // Sorted by name, so a test can compare the list with a fixed one.
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}
