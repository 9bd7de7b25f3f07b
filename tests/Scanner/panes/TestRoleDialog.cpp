/*
 * Assembles a two-pane dialog from constant tables and runs its whole set-up inside the
 * constructor, so that a test has a finished dialog as soon as it declares one.
 */
#include "TestRoleDialog.h"

#include "app/ScannerResources.h"

namespace {
// The pane placeholders end two units either side of the middle at 150 and are anchored to the top
// and bottom centre there, so they share a change in width.
const DialogTemplate kTemplate = {
    990, "Role frame test", 300, 240, 8,
    {
        {CTestRoleDlg::IDC_EDIT, ControlKind::Edit, "", 10, 8, 80, 12, kTabStop, kTopLeft, kTopRight},
        {CTestRoleDlg::IDC_OK, ControlKind::DefPushButton, "OK", 240, 7, 50, 14, kTabStop, kTopRight, kTopRight},
        {IDC_STATIC, ControlKind::Text, "Pages", 10, 26, 40, 8},
        {CTestRoleDlg::IDC_PANE0, ControlKind::Frame, "", 10, 36, 138, 170, kNone, kTopLeft, kBottomCentre},
        {CTestRoleDlg::IDC_PANE1, ControlKind::Frame, "", 152, 36, 138, 170, kNone, kTopCentre, kBottomRight},
        {CTestRoleDlg::IDC_NEXT, ControlKind::PushButton, "Next", 10, 216, 50, 14, kTabStop, kBottomLeft, kBottomLeft},
        {CTestRoleDlg::IDC_CHECK, ControlKind::CheckBox, "Smooth", 70, 218, 60, 10, kTabStop, kBottomLeft,
         kBottomLeft},
    },
};

const RoleFrame kFrame = {kTemplate, kIconApplication, {CTestRoleDlg::IDC_PANE0, CTestRoleDlg::IDC_PANE1},
                          CTestRoleDlg::kSection};
}

CTestRoleDlg::CTestRoleDlg() : CTestRoleDlg(LoadResourceString(IDS_ABOUTBOX)) {}

CTestRoleDlg::CTestRoleDlg(const std::string& aboutText) : CRoleDialog(kFrame)
{
    OnInitDialog(aboutText);
}

void CTestRoleDlg::OnInitDialog(const std::string& aboutText)
{
    CreatePanes();
    AddAboutItem(aboutText);
    SetDialogIcon();
    // The anchors come before the placement, so a restored size finds them already registered.
    RegisterAnchors();
    RestorePlacement();
}
