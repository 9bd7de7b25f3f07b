/*
 * Modal About box: DoModal blocks until it closes, returning exec's result.
 */
#pragma once

#include <QDialog>

// The About box, dialog 100.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 100;
    explicit CAboutDlg(QWidget* parent = nullptr);

    int DoModal() { return exec(); }
};
