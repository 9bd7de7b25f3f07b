#pragma once

#include "roles/CRoleDialog.h"

// A small role dialog built on the frame, as the scanner, browser and linker dialogs are:
// an edit, a default button, a label, two pane placeholders and two more tab stops.
class CTestRoleDlg : public CRoleDialog {
    Q_OBJECT
public:
    enum {
        IDC_EDIT = 2001,
        IDC_OK = 2002,
        IDC_PANE0 = 2003,
        IDC_PANE1 = 2004,
        IDC_NEXT = 2005,
        IDC_CHECK = 2006,
    };
    static constexpr const char* kSection = "TestDlg";

    // The About item from string 101, or from the given text.
    CTestRoleDlg();
    explicit CTestRoleDlg(const std::string& aboutText);

private:
    void OnInitDialog(const std::string& aboutText);
};
