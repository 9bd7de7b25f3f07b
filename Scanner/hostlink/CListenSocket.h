#pragma once

#include "CAsyncSocket.h"

#include <deque>
#include <string>

class CSocketHandler;

// The host link: the listening socket of a role dialog and each connection accepted from it.
// Messages in both directions are cp1252 text ended by one NUL byte.
class CListenSocket : public CAsyncSocket {
public:
    CListenSocket(CSocketHandler* pHandler, unsigned nPort);

    // Binds the low 16 bits of the port on the host-link address and listens with a backlog of 5.
    bool Listen();

    // One receive, then at most one complete message handed out. 0 with a message (maybe empty);
    // 1 when only part of one has arrived; otherwise the receive's own result (0: the host closed,
    // SOCKET_ERROR: nothing waiting or a failure) with message empty.
    int ReadMessage(std::string& message);

    // Sends text and its NUL, then serves the events already waiting, as the original pumped its
    // message queue: host commands and clicks may run before this returns, and may even destroy
    // this connection. False only on a send error other than would-block.
    bool SendText(std::string text);

protected:
    void OnAccept(int nErrorCode) override;
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

private:
    void SetNoDelay();

    CSocketHandler* m_pHandler;
    unsigned m_nPort;
    std::string m_strPartial;
    std::deque<std::string> m_queue;
};
