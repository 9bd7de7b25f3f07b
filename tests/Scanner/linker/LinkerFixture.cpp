/*
 * Helpers that lay out pages on disk, open the dialog and collect the host's messages for the
 * linker tests.
 */
#include "LinkerFixture.h"

#include <QDir>

void LinkerTest::TearDown()
{
    // The base class is torn down while the dialog still exists. Only then is the dialog
    // destroyed, before the fixture's own destructor.
    HostDialogTest::TearDown();
    m_dlg.reset();
}

std::string LinkerTest::UnprocessedFolder() const
{
    return m_app->GetUnprocessedDir() + "/" + SupplierFolderName();
}

std::string LinkerTest::ProcessedFolder() const
{
    return m_app->GetProcessedDir() + "/" + SupplierFolderName();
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
    // Waits first, then empties the queue without waiting, so the call takes about ms however many
    // messages came.
    m_host->Drain(ms);
    std::vector<std::string> messages;
    while (auto message = m_host->NextMessage(0))
        messages.push_back(*message);
    return messages;
}
