#pragma once

#include "CAsyncSocket.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CMobile_VantryDlg;
class CProgressCtrl;

enum ReceiveMode : int32_t {
    TextMode = 0,
    BinaryMode = 1,
};

// What one ReadMessage brought. Negative values are the failed read's result; the socket's
// error (GetLastError) tells whether no data had come yet (would block) or the read failed.
enum ReadStatus : int {
    ReadComplete = 0,     // text: a message is handed out; binary: the transfer is complete
    ReadPartial = 1,      // bytes came, nothing is complete yet
    ReadNothingPending = 2,  // no bytes, while a message or transfer is incomplete
    ReadNothing = 3,      // text: no bytes and nothing pending
    ReadDiscarded = 4,    // text: the bytes came, and belong to a message too long to keep
};

// The client end of the connection to the sync listener. Reading is polled from the dialog's
// timer ticks: in text mode the listener's NUL-ended messages are cut from the stream and handed
// out one per call; in binary mode an announced file is collected and the next chunk is asked
// for at each chunk boundary. Connect and close reports go to the owner dialog.
//
// What the listener sends cannot hold more than a little memory: a text message longer than
// kLongestMessage is read to its NUL and dropped, and while more than a few messages wait to be
// handed out nothing more is read (the bytes wait in the kernel). A raw piece that the socket
// does not take at once is kept and sent on as the socket takes it, from the event loop.
class CSyncSocket : public CAsyncSocket {
public:
    CSyncSocket();
    ~CSyncSocket() override;

    // Sends the text as 8-bit bytes in one send, with nothing added. Bytes sent, or SOCKET_ERROR.
    virtual int SendText(const QString& text, int flags = 0);
    // One non-blocking read; message gets the next complete text message or stays empty.
    int ReadMessage(QString& message);
    // Text mode: (nullptr, TextMode, 0, 0). Binary mode: the file's size and chunk size, shown
    // on progress when given. Either way the transfer buffer starts anew, empty.
    void SetReceiveMode(CProgressCtrl* progress, int mode, int size, int chunk);
    // Sends the bytes raw; what the socket does not take now follows as it has room. False when
    // the send failed (the socket's error tells why).
    bool SendWhole(const char* data, int length);
    // Bytes of the last SendWhole that have not gone yet.
    int UnsentBytes() const { return static_cast<int>(m_strUnsent.size()); }
    // Whether the socket took some of the unsent bytes since the last call.
    bool TookUnsentBytes();
    // The error that stopped the unsent bytes, 0 while none has.
    int SendError() const { return m_nSendError; }
    // Forgets everything of the last connection (partial message, queue, transfer, unsent bytes),
    // so that a new one starts empty. Called once the handle is closed.
    void ForgetConnection();

    static constexpr size_t kLongestMessage = 64 * 1024;
    // More waiting messages than this and the socket is not read.
    static constexpr size_t kMostWaitingMessages = 16;

    int32_t m_nReceiveMode = TextMode;
    int32_t m_nExpected = 0;
    std::vector<char> m_pData;
    int32_t m_nReceived = 0;
    int32_t m_nChunkSize = 0;
    CProgressCtrl* m_pProgress = nullptr;
    std::string m_strPartial;
    // Past kLongestMessage: the message's bytes are dropped up to its NUL.
    bool m_bDroppingLongMessage = false;
    std::deque<QString> m_queue;
    CMobile_VantryDlg* m_pOwner = nullptr;

protected:
    void OnConnect(int errorCode) override;
    void OnSend(int errorCode) override;
    void OnClose(int errorCode) override;

private:
    int ReadBinary(int received, const char* bytes);
    int ReadText(int received, const char* bytes, QString& message);
    // Takes one byte of text: a NUL ends the message, others grow it (or are dropped).
    void TakeTextByte(char byte);
    void SendUnsent();

    std::string m_strUnsent;
    bool m_bTookUnsent = false;
    int m_nSendError = 0;
};

// Whether the first 65 characters of text are an IPv4 address in dotted decimal, optionally
// followed by ':' and a port; the address is stored in network byte order. No name lookup.
bool IsValidIPv4Address(const char* text, uint32_t& address);
