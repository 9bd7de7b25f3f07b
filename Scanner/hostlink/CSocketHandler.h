#pragma once

class CListenSocket;

// What a role dialog learns from the host link: a connection was accepted, data arrived.
class CSocketHandler {
public:
    virtual ~CSocketHandler() = default;

    // The handler takes ownership of the new connection.
    virtual void OnClientAccepted(CListenSocket* pSocket) = 0;
    virtual void OnClientData(CListenSocket* pSocket) = 0;
};
