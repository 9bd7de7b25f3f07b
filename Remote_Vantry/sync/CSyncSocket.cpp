#include "sync/CSyncSocket.h"

#include "sync/CMobile_VantryDlg.h"

#include "CProgressCtrl.h"
#include "Cp1252.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>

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
    if (m_nReceived == m_nExpected)
        return ReadComplete;
    if (received == 0)
        return ReadNothingPending;
    // Asking only on a boundary keeps the listener from sending past the chunk it was asked for.
    if (m_nChunkSize <= 0 || m_nReceived % m_nChunkSize != 0)
        return ReadPartial;
    SendText(QStringLiteral("NEXT_CHUNK|"), 0);
    return ReadPartial;
}

int CSyncSocket::ReadText(int received, const char* bytes, QString& message)
{
    for (int i = 0; i < received; ++i) {
        if (bytes[i] != '\0') {
            m_strPartial += bytes[i];
            continue;
        }
        m_queue.push_back(Cp1252ToQString(m_strPartial));
        m_strPartial.clear();
    }
    if (!m_queue.empty()) {
        message = m_queue.front();
        m_queue.erase(m_queue.begin());
        return ReadComplete;
    }
    if (!m_strPartial.empty())
        return received > 0 ? ReadPartial : ReadNothingPending;
    if (received == 0)
        return ReadNothing;
    return received;
}

void CSyncSocket::OnConnect(int errorCode)
{
    if (errorCode != 0)
        return;
    const int on = 1;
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
