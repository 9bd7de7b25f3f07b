/*
 * Splits the listener's byte stream into NUL-terminated text messages or one binary block of
 * announced size, and holds outgoing bytes until the socket takes them. SetReceiveMode chooses the
 * mode, then each ReadMessage call does at most one read and returns a status that the dialog's
 * waiting state acts on. Complete texts queue up and are handed out one per call, while binary
 * data gathers in m_pData. SendWhole and OnSend drain the same unsent buffer in order. The connect
 * and close callbacks report to the dialog through m_pOwner, which must be set before connecting.
 */
#include "sync/CSyncSocket.h"

#include "sync/CMobile_VantryDlg.h"

#include "CProgressCtrl.h"
#include "Cp1252.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <utility>

namespace {
constexpr int kReadSize = 5000;
constexpr size_t kAddressTextLimit = 65;
constexpr unsigned kLargestPort = 65535;

// One buffer for every read, made at the first and kept; the byte after the data is always NUL.
std::vector<char>& ReadBuffer()
{
    static std::vector<char> s_readBuffer(kReadSize + 1);
    return s_readBuffer;
}

bool IsPortText(const std::string& text)
{
    // Five digits at most keep the sum below from overflowing: 99999 still fits and is then
    // refused by the limit, as is 65536.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + unsigned(c - '0');
    }
    return port <= kLargestPort;
}
}

CSyncSocket::CSyncSocket() = default;

CSyncSocket::~CSyncSocket() = default;

int CSyncSocket::SendText(const QString& text, int flags)
{
    const std::string bytes = QStringToCp1252(text);
    return Send(bytes.data(), static_cast<int>(bytes.size()), flags);
}

// Discards the bytes gathered so far, so a finished block must be taken out before the mode
// changes. Queued messages and a half-read text stay.
void CSyncSocket::SetReceiveMode(CProgressCtrl* progress, int mode, int size, int chunk)
{
    m_pProgress = progress;
    m_nReceiveMode = mode;
    m_nExpected = size;
    // Reserved, not filled: memory is taken only as the listener's bytes arrive, so an
    // announced size alone costs nothing.
    std::vector<char>().swap(m_pData);
    m_pData.reserve(static_cast<size_t>(std::max(size, 0)));
    m_nReceived = 0;
    m_nChunkSize = chunk;
    if (m_pProgress)
        m_pProgress->SetRange32(0, size);
}

int CSyncSocket::ReadMessage(QString& message)
{
    message.clear();
    std::vector<char>& buffer = ReadBuffer();
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (m_nReceiveMode == BinaryMode) {
        // A read of no bytes would look like the listener's close.
        const int outstanding = std::min(m_nExpected - m_nReceived, kReadSize);
        if (outstanding <= 0)
            return ReadComplete;
        return ReadBinary(Receive(buffer.data(), outstanding), buffer.data());
    }
    // A backlog of messages is handed out before anything more is read.
    if (m_queue.size() > kMostWaitingMessages)
        return ReadText(0, buffer.data(), message);
    return ReadText(Receive(buffer.data(), kReadSize), buffer.data(), message);
}

int CSyncSocket::ReadBinary(int received, const char* bytes)
{
    if (received < 0)
        return received;
    m_pData.insert(m_pData.end(), bytes, bytes + received);
    m_nReceived += received;
    if (m_pProgress)
        m_pProgress->SetPos(m_nReceived);
    // Tested before the chunk boundary, so no further chunk is requested once the block is whole.
    if (m_nReceived == m_nExpected)
        return ReadComplete;
    if (received == 0)
        return ReadNothingPending;
    // Asking only on a boundary keeps the listener from sending past the chunk it was asked for.
    if (m_nChunkSize <= 0 || m_nReceived % m_nChunkSize != 0)
        return ReadPartial;
    // For 25000 bytes in chunks of 10000 this goes out at 10000 and 20000, but not at 25000.
    SendText(QStringLiteral("NEXT_CHUNK|"), 0);
    return ReadPartial;
}

// If one read brings A, NUL, B, NUL, C, this call returns A, the next returns B, and C waits in
// m_strPartial for its NUL. A negative count skips the loop, so a queued message is still
// delivered before an error is reported.
int CSyncSocket::ReadText(int received, const char* bytes, QString& message)
{
    for (int i = 0; i < received; ++i)
        TakeTextByte(bytes[i]);
    if (!m_queue.empty()) {
        message = m_queue.front();
        m_queue.pop_front();
        return ReadComplete;
    }
    if (m_bDroppingLongMessage)
        return received > 0 ? ReadDiscarded : ReadNothingPending;
    if (!m_strPartial.empty())
        return received > 0 ? ReadPartial : ReadNothingPending;
    if (received == 0)
        return ReadNothing;
    return received;
}

void CSyncSocket::TakeTextByte(char byte)
{
    if (byte == '\0') {
        if (!m_bDroppingLongMessage)
            m_queue.push_back(Cp1252ToQString(m_strPartial));
        m_strPartial.clear();
        m_bDroppingLongMessage = false;
        return;
    }
    if (m_bDroppingLongMessage)
        return;
    m_strPartial += byte;
    // A message over the limit is dropped whole, not cut short: its remaining bytes are skipped up
    // to the NUL, and the message after it is read normally.
    if (m_strPartial.size() > kLongestMessage) {
        m_bDroppingLongMessage = true;
        std::string().swap(m_strPartial);
    }
}

// New bytes go behind those still waiting, which keeps the order. True means only that no error
// occurred; UnsentBytes tells whether everything has gone.
bool CSyncSocket::SendWhole(const char* data, int length)
{
    m_strUnsent.append(data, static_cast<size_t>(length));
    m_nSendError = 0;
    SendUnsent();
    return m_nSendError == 0;
}

// Reading the flag clears it, so each call reports progress since the previous one;
// WaitForUnsentPiece restarts its time-out count on it.
bool CSyncSocket::TookUnsentBytes()
{
    return std::exchange(m_bTookUnsent, false);
}

void CSyncSocket::SendUnsent()
{
    if (m_strUnsent.empty())
        return;
    const int sent = Send(m_strUnsent.data(), static_cast<int>(m_strUnsent.size()), 0);
    if (sent > 0) {
        m_strUnsent.erase(0, static_cast<size_t>(sent));
        m_bTookUnsent = true;
        return;
    }
    const int error = GetLastError();
    // A full socket is no error: the bytes stay in the buffer until OnSend tries again.
    if (sent < 0 && !IsWouldBlock(error))
        m_nSendError = error;
}

void CSyncSocket::OnSend(int)
{
    SendUnsent();
}

// Clears what SetReceiveMode leaves alone. A half message kept here would become the start of the
// next connection's first message.
void CSyncSocket::ForgetConnection()
{
    SetReceiveMode(nullptr, TextMode, 0, 0);
    std::string().swap(m_strPartial);
    m_bDroppingLongMessage = false;
    m_queue.clear();
    std::string().swap(m_strUnsent);
    m_bTookUnsent = false;
    m_nSendError = 0;
}

void CSyncSocket::OnConnect(int errorCode)
{
    if (errorCode != 0)
        return;
    const int on = 1;
    // Short requests such as NEXT_CHUNK then leave at once instead of being held back to be joined
    // with later data.
    SetSockOpt(TCP_NODELAY, &on, sizeof on, IPPROTO_TCP);
    m_pOwner->m_bListenerConnected = true;
}

void CSyncSocket::OnClose(int)
{
    if (m_pOwner->m_bHandingOverUpdate)
        return;
    m_pOwner->EndSync(QStringLiteral("The connection was terminated."));
}

bool IsValidIPv4Address(const char* text, uint32_t& address)
{
    const std::string limited(text, strnlen(text, kAddressTextLimit));
    const size_t colon = limited.find(':');
    const std::string host = limited.substr(0, colon);
    if (colon != std::string::npos && !IsPortText(limited.substr(colon + 1)))
        return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}
