#include "hostlink/CListenSocket.h"

#include "hostlink/CSocketHandler.h"
#include "hostlink/HostLinkAddress.h"

#include <QCoreApplication>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <array>

namespace {
constexpr int kListenBacklog = 5;
constexpr int kReceiveLimit = 500;

// One buffer for every connection, made at the first read: 500 bytes and room for a zero.
std::array<char, kReceiveLimit + 1>& ReadBuffer()
{
    static std::array<char, kReceiveLimit + 1> s_readBuffer;
    return s_readBuffer;
}
}

CListenSocket::CListenSocket(CSocketHandler* pHandler, unsigned nPort) : m_pHandler(pHandler), m_nPort(nPort)
{
}

bool CListenSocket::Listen()
{
    // A failed creation shows up as a failed listen.
    Create(m_nPort & 0xFFFFu, HostLinkListenAddress());
    SetNoDelay();
    return CAsyncSocket::Listen(kListenBacklog);
}

void CListenSocket::OnAccept(int)
{
    auto* pConnection = new CListenSocket(m_pHandler, m_nPort);
    if (!Accept(*pConnection)) {
        delete pConnection;
        return;
    }
    m_pHandler->OnClientAccepted(pConnection);
}

void CListenSocket::OnReceive(int)
{
    SetNoDelay();
    m_pHandler->OnClientData(this);
}

void CListenSocket::OnClose(int)
{
    // A host that goes away stays held: later sends fail and later hosts are refused.
}

int CListenSocket::ReadMessage(std::string& message)
{
    message.clear();
    auto& buffer = ReadBuffer();
    buffer.fill(0);
    const int received = Receive(buffer.data(), kReceiveLimit);
    for (int i = 0; i < received; ++i) {
        if (buffer[static_cast<size_t>(i)] != '\0') {
            m_strPartial += buffer[static_cast<size_t>(i)];
        } else {
            m_queue.push_back(std::move(m_strPartial));
            m_strPartial.clear();
        }
    }
    if (!m_queue.empty()) {
        message = std::move(m_queue.front());
        m_queue.pop_front();
        return 0;
    }
    if (!m_strPartial.empty())
        return 1;
    return received;
}

bool CListenSocket::SendText(std::string text)
{
    text.push_back('\0');
    const int sent = Send(text.data(), static_cast<int>(text.size()));
    const bool ok = sent != SOCKET_ERROR || IsWouldBlock(GetLastError());
    // Anything served here may destroy this object: no member is touched after it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return ok;
}

void CListenSocket::SetNoDelay()
{
    const int on = 1;
    SetSockOpt(TCP_NODELAY, &on, sizeof on, IPPROTO_TCP);
}
