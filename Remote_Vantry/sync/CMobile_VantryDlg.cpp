/*
 * Shows the sync window, whose one button both starts and cancels a sync. The constructor loads an
 * interval and a name for each sync state, then builds the controls, looks them up and puts them
 * in their idle form. A single timer paces the states: when it expires, OnTimer gets the state
 * held in m_nArmedTimer. m_bSyncInProgress decides what a press of the button means.
 */
#include "sync/CMobile_VantryDlg.h"

#include "app/CAboutDlg.h"
#include "settings/TimeoutsFile.h"
#include "settings/VantryNames.h"
#include "sync/SyncState.h"

#include "CAnimateCtrl.h"
#include "CProgressCtrl.h"
#include "DialogTemplate.h"
#include "FarmVersion.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// Ids need to be unique only within one dialog: 1006 is also the 3G radio in CSetupInfoDlg.
enum ControlId {
    IDC_STATUS = 1000,
    IDC_OPERATION = 1002,
    IDC_SYNC = 1006,
    IDC_ANIMATION = 1007,
    IDC_PROGRESS = 1008,
};

const DialogTemplate kSyncTemplate = {
    CMobile_VantryDlg::IDD, "Corvane - Vantry - V" FARM_VERSION_TEXT, 320, 178, 8, {
        {IDC_STATUS, ControlKind::CenterText, "STATUS", 10, 18, 300, 11, kGroup},
        {IDC_SYNC, ControlKind::PushButton, "Sync Dataset", 107, 141, 103, 29, kTabStop},
        {IDC_OPERATION, ControlKind::CenterText, "OPERATION", 10, 94, 300, 30, kGroup},
        {IDC_ANIMATION, ControlKind::Animation, "", 138, 32, 42, 36, kHidden | kTabStop},
        {IDC_STATIC, ControlKind::GroupBox, "", 5, 6, 310, 125},
        {IDC_PROGRESS, ControlKind::Progress, "", 20, 75, 283, 14, kBorder},
    },
};

const char* const kIdleStatus = "Press 'Sync Dataset' to start the synchronisation process.";
const char* const kSyncButtonText = "Sync Dataset";
}

CMobile_VantryDlg::CMobile_VantryDlg(QWidget* parent)
    : QDialog(parent)
{
    // The state's name is its key in the timeouts file. A missing key brings up a message and
    // leaves the interval 0.
    for (const SyncStateName& state : kSyncStates)
        TimerIntervalMap[state.id] = GetConfigInt(QString::fromLatin1(state.name));
    for (const SyncStateName& state : kSyncStates)
        TimerNameMap[state.id] = QString::fromLatin1(state.name);
    m_hIcon = QIcon(QStringLiteral(":/vantry/icon136.png"));
    // One tick for each start: the timer does not repeat by itself.
    m_stateTimer.setSingleShot(true);
    // A coarse timer may tick up to 5 per cent early or late: a state's interval is its pace.
    m_stateTimer.setTimerType(Qt::PreciseTimer);
    // m_nArmedTimer is read when the timer expires, not when this connection is made, so one
    // connection serves every state.
    connect(&m_stateTimer, &QTimer::timeout, this, [this] { OnTimer(m_nArmedTimer); });
    BuildDialog(*this, kSyncTemplate);
    // A modal frame: the dialog keeps its template's size.
    setFixedSize(size());
    DoDataExchange();
    connect(m_syncButton, &QPushButton::clicked, this, [this] { OnBnClickedSync(); });
    OnInitDialog();
}

CMobile_VantryDlg::~CMobile_VantryDlg()
{
    m_stateTimer.stop();
}

void CMobile_VantryDlg::DoDataExchange()
{
    // These casts are unchecked: each class must be the one built for that id's control kind in
    // kSyncTemplate.
    m_statusText = static_cast<QLabel*>(GetDlgItem(*this, IDC_STATUS));
    m_syncButton = static_cast<QPushButton*>(GetDlgItem(*this, IDC_SYNC));
    m_operationText = static_cast<QLabel*>(GetDlgItem(*this, IDC_OPERATION));
    m_animation = static_cast<CAnimateCtrl*>(GetDlgItem(*this, IDC_ANIMATION));
    m_progress = static_cast<CProgressCtrl*>(GetDlgItem(*this, IDC_PROGRESS));
}

void CMobile_VantryDlg::OnInitDialog()
{
    m_systemMenu.AppendSeparator();
    m_systemMenu.AppendItem(IDM_ABOUTBOX, IDS_ABOUTBOX);
    setWindowIcon(m_hIcon);
    // Both stay hidden until the button is first pressed.
    m_progress->hide();
    m_animation->hide();
    ShowIdle();
    SetOperationText(QString());
}

void CMobile_VantryDlg::ShowIdle()
{
    // The texts and the flag change together, since the button's label must match what
    // OnBnClickedSync will do.
    m_statusText->setText(QString::fromLatin1(kIdleStatus));
    m_syncButton->setText(QString::fromLatin1(kSyncButtonText));
    m_bSyncInProgress = false;
}

void CMobile_VantryDlg::contextMenuEvent(QContextMenuEvent* event)
{
    const int command = m_systemMenu.Track(this, event->globalPos());
    // 0 is taken as no choice made.
    if (command != 0)
        OnSysCommand(command);
}

void CMobile_VantryDlg::OnSysCommand(int commandId)
{
    // The low four bits of a window-menu command are the system's own.
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
        // Modal, and on the stack: exec() returns once the box is closed, before it is destroyed.
        CAboutDlg about(this);
        about.exec();
    }
}

void CMobile_VantryDlg::SetOperationText(const QString& text)
{
    m_operationText->setText(text);
}

void CMobile_VantryDlg::OnBnClickedSync()
{
    m_animation->show();
    if (m_animation->Open(QStringLiteral(":/vantry/clip133.gif")))
        m_animation->Play();
    m_progress->show();
    // A press during a sync is a cancel, and the return keeps it from starting a new one.
    if (m_bSyncInProgress) {
        EndSync(QStringLiteral("The sync was Cancelled by the user."));
        return;
    }
    m_statusText->setText(QStringLiteral("Sync In Progress..."));
    m_syncButton->setText(QStringLiteral("Cancel Sync"));
    m_bSyncInProgress = true;
    SetOperationText(QStringLiteral("Looking for Listener..."));
    StartTimer(SyncState::FindListener);
    // A QTimer ticks from the event loop, not within this method, so the last sync's records are
    // gone before the first tick.
    ReceivedFileMap.clear();
    m_refusedFiles.clear();
}
