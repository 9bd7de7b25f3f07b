#pragma once

#include "sync/CSyncSocket.h"
#include "sync/SyncCompleteText.h"

#include "CAsyncSocket.h"
#include "ChildProcess.h"
#include "FileIdentity.h"
#include "SystemMenu.h"

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <optional>
#include <string>
#include <vector>

class CAnimateCtrl;
class CProgressCtrl;
class CUnzipper;
struct MilkFile;
class QLabel;
class QPushButton;

// One unpacked archive of a sync: its first entry's name (as unpacked into the program folder),
// the data type the listener announced for it, and the file the unpack wrote for that entry
// (relative to the program folder, a file-system name; empty when the entry is a folder), which
// is what the end of the sync deletes.
struct ReceivedFile {
    QString name;
    QString dataType;
    std::string writtenFile;
};

// The main window, dialog 102: a status line, an operation line, an animation, a progress bar and
// the one button that starts or cancels a sync. A sync is a chain of one-shot timers whose ids
// are the states (SyncState); each tick runs its state's handler, which asks to be ticked again
// (returns true), starts the next state's timer, or ends the sync through EndSync.
//
// The handlers live in files by concern: _Timers (the state machine), _Discovery (finding the
// listener), _Connect (connecting and identifying), _Waiting (the listener's messages), and in
// packages/: _Receive (parameters, files and updates), _Loaders (running the received batch
// files), _Milk (the milk upload).
class CMobile_VantryDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 102;
    static constexpr int IDM_ABOUTBOX = 16;

    explicit CMobile_VantryDlg(QWidget* parent = nullptr);
    ~CMobile_VantryDlg() override;

    int DoModal() { return exec(); }

    // Resets the tick count and arms the state's timer with its interval.
    void StartTimer(int id);
    // Ends the running sync, showing message in the operation line. Safe when none runs.
    void EndSync(const QString& message);
    void SetOperationText(const QString& text);
    void CloseSockets();

    // The button and the timer: what the user and the clock do.
    void OnBnClickedSync();
    void OnTimer(int id);
    void OnSysCommand(int commandId);

    // The state handlers: true asks for the same state's timer again.
    bool FindListener();
    bool ListenerDiscovery();
    bool ConnectToListener();
    bool ConnectingToListener();
    bool SendIdentify();
    bool WaitingForData();
    bool ProcessFiles();
    bool WaitingForExecute();
    bool SendMilkData();

    // Starts program (relative to the program folder) with its arguments, from the program
    // folder; the process is kept in m_ProcessInfo. inheritedFd: see ChildProcess::Start.
    // Whether it started.
    bool RunProcess(const QString& program, const QStringList& arguments,
                    ChildProcess::Grouping grouping = ChildProcess::Grouping::OwnGroup, int inheritedFd = -1);
    // Whether a loader started earlier (by this program or by one before it) still runs.
    bool EarlierLoaderRuns();
    bool WaitForEarlierLoader();

    bool CreateBroadcastSocket();
    bool BroadcastHello();
    bool LookUpListenerAddress();
    void SendHello();

    // The state a timer is armed for, 0 when none is.
    int ArmedTimer() const;

    // Timer id to the state's interval in ms, which is also its overrun limit.
    std::map<int, int> TimerIntervalMap;
    // Timer id to the state's name.
    std::map<int, QString> TimerNameMap;
    int m_nTimerTicks = 0;
    bool m_bSyncInProgress = false;
    CAsyncSocket m_udpSocket;
    CSyncSocket m_tcpSocket;
    // The file being received; later the path of the milk archive being sent.
    QString m_strFileName;
    QString m_strDataType;
    int m_nBroadcasts = 0;
    int m_nConnectTicks = 0;
    int m_nDataTicks = 0;
    int m_nExecuteTicks = 0;
    // The last loading process started (its process group is ended with it on a time-out).
    ChildProcess m_ProcessInfo;
    // The loading step waits for a loader that an earlier sync (of this program or of one before
    // it) left running, not for its own.
    bool m_bEarlierLoaderRuns = false;
    bool m_bNewUser = false;
    bool m_bMilkWanted = false;
    bool m_bNoUpdateDelete = false;
    QString m_strListenerIP;
    bool m_bListenerConnected = false;
    int m_nUploadSize = 0;
    std::vector<char> m_pUpload;
    int m_nUploadSent = 0;
    // The milk file whose archive this sync announced; empty when none. It is deleted only on the
    // listener's receipt of the whole archive, and only while it is still the file zipped.
    std::string m_strMilkPath;
    // The file zipped for it (where a link named by m_strMilkPath led), as it was when zipped.
    std::string m_strMilkZippedPath;
    std::optional<FileIdentity> m_milkZipped;
    // An update is being handed over: the process ends with the notice's OK, and the listener's
    // close meanwhile must not end the sync and delete what it brought.
    bool m_bHandingOverUpdate = false;
    // Arrival number to the unpacked archive, in arrival order.
    std::map<int, ReceivedFile> ReceivedFileMap;
    // The received files of this sync that could not be stored or unpacked, as announced.
    QStringList m_refusedFiles;
    // The received file the loading step looks at next.
    std::map<int, ReceivedFile>::const_iterator m_itFile;
    QIcon m_hIcon;
    QLabel* m_statusText = nullptr;
    QPushButton* m_syncButton = nullptr;
    QLabel* m_operationText = nullptr;
    CAnimateCtrl* m_animation = nullptr;
    CProgressCtrl* m_progress = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void DoDataExchange();
    void OnInitDialog();
    void ShowIdle();
    // The greeting after a connection: a hello where the address did not come from a broadcast.
    void GreetListener();
    // The fixed address or the mobile connection: the hello is sent and no datagram socket used.
    bool UsesHello() const;
    bool HandleListenerMessage(const QString& message);
    bool OnHelloMobile(const QString& rest);
    bool OnRequestDenied(const QString& reason);
    bool OnParlourParams(const QString& fields);
    bool OnDataStart(const QString& fields);
    bool OnKeepAliveMilk(const QString&);
    bool OnKeepAliveNoMilk(const QString&);
    bool OnKeepAliveMilkNoUpdateDelete(const QString&);
    bool OnKeepAliveNoMilkNoUpdateDelete(const QString&);
    bool OnNextChunk(const QString&);
    bool StartProcessingFiles(bool milkWanted);
    bool OnTransferComplete();
    bool StoreReceivedArchive(std::string& archivePath);
    bool InstallUpdate(CUnzipper& unzipper, const std::string& archivePath, const QString& firstEntry);
    bool RefuseUpdate();
    bool AnnounceMilkUpload(const MilkFile& milk);
    bool IdleTick();
    // A data tick while part of an upload piece waits for room in the socket.
    bool WaitForUnsentPiece();
    // Forgets the upload of an earlier connection.
    void ForgetUpload();
    void DeleteSyncFiles();
    // Every byte of this sync's milk archive has gone to the listener.
    bool MilkSentWhole() const;
    // The listener's receipt (REQUEST_DENIED|NO_MORE_DATA): deletes the milk file when its whole
    // archive went out, it is still the file zipped and no other program has it open; otherwise it
    // stays, and the reason.
    MilkOutcome TakeMilkReceipt();
    // The milk file of this sync as it lies in the program folder.
    QString MilkName() const;

    QTimer m_stateTimer;
    int m_nArmedTimer = 0;
    SystemMenu m_systemMenu;
};
