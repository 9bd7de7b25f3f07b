/*
 * Builds the fixed-size About box from a static control template, setting the window flags before
 * the controls are created.
 */
#include "roles/CAboutDlg.h"

#include "DialogTemplate.h"
#include "app/ScannerResources.h"

namespace {
const DialogTemplate kAboutTemplate = {
    CAboutDlg::IDD, "About Scanner", 170, 62, 8,
    {
        {IDC_STATIC, ControlKind::Icon, kIconApplication, 14, 14, 20, 20},
        {IDC_STATIC, ControlKind::Text, "Scanner, Version 0.0.001", 42, 14, 114, 8, kNoPrefix | kGroup},
        {IDC_STATIC, ControlKind::Text, "Farm office document scanning", 42, 26, 114, 8, kGroup},
        {1, ControlKind::DefPushButton, "OK", 113, 41, 50, 14, kGroup | kTabStop},
    },
};
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    BuildDialog(*this, kAboutTemplate);
    // This has to follow BuildDialog, because it freezes whatever size the dialog has at this
    // moment.
    setFixedSize(size());
}
