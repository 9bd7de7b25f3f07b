// Printing the shown invoice and preparing e-mail copies of its pages.
#include "browser/CBrowserDlg.h"

#include "Cp1252.h"
#include "store/DocumentStore.h"
#include "FileOps.h"
#include "store/FolderContents.h"
#include "hostlink/HostLink.h"
#include "MessageBox.h"
#include "PrintDialog.h"
#include "PrintJob.h"
#include "app/ScannerResources.h"
#include "WaitCursor.h"
#include "browser/Watermark.h"

#include <QPrinter>

#include <cstdio>

namespace {
constexpr const char* kEmailScansMessage = "EMAIL_SCANS:";
// The TABs stand between the words exactly as the text has always had them.
constexpr const char* kPageTooLargeMessage = "CreateCompatibleBitmap failed. (Probably\ttoo\tlarge !)";
constexpr uint32_t kLzwCodecOption = 5;
constexpr const char* kNoPrinterMessage =
    "There is no printer to print on: the print system (CUPS) is not running or has no printer set up.";

// "The printer "<name>" cannot be opened; nothing was printed."
void ShowPrinterNotOpened(const QString& printerName)
{
    ShowBox("The printer \"" + QStringToCp1252(printerName) + "\" cannot be opened; nothing was printed.",
            BoxIcon::Exclamation, BoxButtons::Ok);
}

// A throw-away copy for the host's e-mail: written in place, without the stored pages' safe
// replace and its disk flushes. One that cannot be written is left out (or cut short) without a
// word; the host gets what there is.
void WriteEmailCopy(CxImage& copy, const std::string& path)
{
    FILE* file = std::fopen(ToFsName(path).c_str(), "wb");
    if (!file)
        return;
    copy.Encode(file);
    std::fclose(file);
}

// Prints one page copy over the whole printable area of the sheet; its aspect ratio is not kept.
void DrawStretched(PrintJob& job, const CxImage& copy)
{
    const QSize area = job.PrintableSize();
    QPainter& painter = job.Painter();
    if (copy.GetWidth() > 0 && copy.GetHeight() > 0)
        painter.scale(double(area.width()) / copy.GetWidth(), double(area.height()) / copy.GetHeight());
    copy.Draw2(painter);
}
}

void CBrowserDlg::PrintPages()
{
    if (AvailablePrinters().isEmpty()) {
        ShowBox(kNoPrinterMessage, BoxIcon::Exclamation, BoxButtons::Ok);
        return;
    }
    QPrinter choice(QPrinter::HighResolution);
    if (!RunPrintDialog(choice, this))
        return;
    WaitCursor wait;
    // Of the dialog's choices only the printer counts.
    PrintJob job(choice.printerName(), Cp1252ToQString(LoadResourceString(AFX_IDS_APP_TITLE)));
    if (!job.PrinterExists()) {
        ShowPrinterNotOpened(choice.printerName());
        return;
    }
    for (const auto& [key, page] : m_pageMap) {
        CxImage copy(*page);
        // A landscape page runs along the length of the portrait sheet.
        if (copy.GetWidth() > copy.GetHeight())
            copy.RotateLeft();
        if (WatermarkAvailable())
            WatermarkPage(copy);
        // Tested before the sheet is started, so a page that cannot be printed leaves no blank
        // sheet; the job ends with the pages printed so far.
        if (!PrintJob::CanRender(QSize(int(copy.GetWidth()), int(copy.GetHeight())))) {
            ShowBox(kPageTooLargeMessage, BoxIcon::Plain, BoxButtons::Ok);
            return;
        }
        if (!job.StartPage()) {
            ShowPrinterNotOpened(choice.printerName());
            return;
        }
        DrawStretched(job, copy);
    }
}

void CBrowserDlg::EmailPages()
{
    WaitCursor wait;
    bool firstPage = true;
    for (const auto& [key, page] : m_pageMap) {
        CxImage copy(*page);
        const std::string pageFolder = FolderOf(page->GetFileName());
        m_strEmailFolder = EmailFolderPath(pageFolder);
        if (firstPage) {
            // An Email folder that is a link is replaced by a folder of its own, never emptied.
            if (IsSymbolicLink(m_strEmailFolder))
                DeleteFile(m_strEmailFolder);
            if (IsDirectory(m_strEmailFolder))
                DeleteFolderContents(m_strEmailFolder);
            else
                CreateFolder(m_strEmailFolder);
            firstPage = false;
        }
        if (WatermarkAvailable()) {
            copy.SetCodecOption(kLzwCodecOption);
            WatermarkEmailCopy(copy);
        }
        WriteEmailCopy(copy, EmailCopyPath(pageFolder, FileNameOf(page->GetFileName())));
    }
    SendToHost(m_pConnection, kEmailScansMessage + m_strEmailFolder);
}
