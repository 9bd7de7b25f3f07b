#include "panes/CMainFrame.h"

#include "panes/CZoomablePreviewView.h"
#include "Cp1252.h"
#include "app/ScannerResources.h"
#include "panes/ToolbarImages.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The caption button: it shows pressed, stays so when clicked, and draws its whole text. A
// caption wider than the pane runs past the pane's edge and is cut off there; it is never
// shortened with an ellipsis, which would land among the leading blanks.
class CaptionButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.rect.setWidth(std::max(width(), sizeHint().width()));
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

// The toolbar's strip: a gripper, a narrow raised bar, in the space left of the first button.
class ToolBarStrip : public QWidget {
public:
    static constexpr int kGripperSpace = 7;  // border, bar, border

    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr int kBorder = 2;
        constexpr int kBarWidth = 3;
        QPainter painter(this);
        const QRect bar(kBorder, 0, kBarWidth, height());
        painter.fillRect(bar, palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(bar.topLeft(), bar.topRight());
        painter.drawLine(bar.topLeft(), bar.bottomLeft());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(bar.bottomLeft(), bar.bottomRight());
        painter.drawLine(bar.topRight(), bar.bottomRight());
    }
};

// Arial, 15 pixels high with characters 10 pixels wide on average, in the regular weight.
QFont ToolBarFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);  // a 15-pixel cell less its internal leading
    const int natural = QFontMetrics(font).averageCharWidth();
    if (natural > 0)
        font.setStretch(std::clamp(100 * 10 / natural, 50, 200));
    return font;
}
}

CMainFrame::CMainFrame(QWidget* parent) : CDFVFrameWnd(parent)
{
    // Right clicks belong to the view (they fit the page); no menu of the dialog's shows here.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

QToolButton* CMainFrame::GetButton(int index) const
{
    return index >= 0 && index < kButtonCount ? m_buttons[index] : nullptr;
}

std::string CMainFrame::GetCaption() const
{
    QString text = m_buttons[kCaptionButton]->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return QStringToCp1252(text);
}

void CMainFrame::SetCaption(const std::string& text)
{
    // The button's own text, not an action's icon text (which Qt trims); '&&' shows one '&'.
    QString shown = Cp1252ToQString(text);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_buttons[kCaptionButton]->setText(shown);
}

int CMainFrame::OnCreate(CZoomablePreviewDoc* document)
{
    m_pView = new CZoomablePreviewView(document, this);
    CreateToolBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_pView, 1);
    // The view's first fit needs its real size, also while the dialog is still hidden.
    layout->activate();
    return 0;
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new ToolBarStrip(this);
    m_toolBarFont = ToolBarFont();
    m_toolBar->setFont(m_toolBarFont);
    auto* row = new QHBoxLayout(m_toolBar);
    row->setContentsMargins(ToolBarStrip::kGripperSpace, 0, 0, 0);
    row->setSpacing(0);
    m_buttons[0] = AddCommandButton(ID_ROTATE_LEFT, RotateLeftImage());
    m_buttons[1] = AddCommandButton(ID_ROTATE_RIGHT, RotateRightImage());
    m_buttons[2] = AddCommandButton(ID_SMOOTHING, SmoothingImage());
    m_buttons[kCaptionButton] = AddCaptionButton();
    row->addStretch(1);
}

QToolButton* CMainFrame::AddCommandButton(int commandId, const QPixmap& image)
{
    auto* button = new QToolButton(m_toolBar);
    SetUpButton(*button, image);
    connect(button, &QToolButton::clicked, m_pView, [this, commandId] { m_pView->OnCommand(commandId); });
    return button;
}

QToolButton* CMainFrame::AddCaptionButton()
{
    auto* button = new CaptionButton(m_toolBar);
    SetUpButton(*button, BlankImage());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setChecked(true);
    // A long caption is cut off at the pane's edge rather than widening the pane.
    button->setMinimumWidth(1);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

void CMainFrame::SetUpButton(QToolButton& button, const QPixmap& image)
{
    button.setIcon(QIcon(image));
    button.setIconSize(image.size());
    button.setAutoRaise(true);
    button.setFocusPolicy(Qt::NoFocus);
    m_toolBar->layout()->addWidget(&button);
}
