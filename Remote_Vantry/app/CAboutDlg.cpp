/*
 * Lays out a small About box from a constant template holding its texts, control positions and OK
 * button.
 */
#include "app/CAboutDlg.h"

#include "DialogTemplate.h"
#include "FarmVersion.h"

namespace {
const DialogTemplate kAboutTemplate = {
    CAboutDlg::IDD, "About Corvane - Mobile_Vantry", 170, 62, 8,
    {
        {IDC_STATIC, ControlKind::Text, "Vantry - V" FARM_VERSION_TEXT, 42, 14, 114, 8, kNoPrefix | kGroup},
        {IDC_STATIC, ControlKind::Text, "Parlour sync client for Zelvo", 42, 26, 114, 8, kGroup},
        {1, ControlKind::DefPushButton, "OK", 113, 41, 50, 14, kGroup | kTabStop},
    },
};
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    BuildDialog(*this, kAboutTemplate);
    // Locks in whatever size the dialog has at this moment, so it must stay after the template is
    // applied.
    setFixedSize(size());
}
