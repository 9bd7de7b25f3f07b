#pragma once

#include <QRadioButton>

// A radio button with its text flush left and its button at the right edge, as a Windows
// left-text radio button lays them out: a column of them lines their texts up with the labels
// above and their buttons with each other.
class LeftTextRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit LeftTextRadioButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
