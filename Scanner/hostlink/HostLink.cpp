/*
 * Applies the host link's rules for a dialog: it opens the listener, keeps a single accepted
 * connection, passes on what arrives there and sends text back. The dialog owns that connection
 * through a unique_ptr, which is passed in by reference, so a read pass notices when a command has
 * released or replaced it.
 */
#include "hostlink/HostLink.h"

#include "MessageBox.h"

#include <QPointer>

std::unique_ptr<CListenSocket> OpenHostListener(CSocketHandler* pHandler, int32_t nPort)
{
    auto listener = std::make_unique<CListenSocket>(pHandler, static_cast<unsigned>(nPort));
    if (!listener->Listen())
        ShowBox(kFailedToOpenCommsMessage, BoxIcon::Plain, BoxButtons::Ok);
    return listener;
}

bool KeepFirstConnection(std::unique_ptr<CListenSocket>& held, CListenSocket* pFresh)
{
    if (held) {
        pFresh->Close();
        delete pFresh;
        return false;
    }
    held.reset(pFresh);
    return true;
}

void ReadHostMessages(CListenSocket* pSocket, const std::unique_ptr<CListenSocket>& held,
                      const HostMessageDispatch& dispatch)
{
    // A new connection may come to live at the address of a destroyed one: the guard tells them apart.
    const QPointer<CListenSocket> alive(pSocket);
    const auto stillHeld = [&] { return alive && held.get() == pSocket; };
    std::string message;
    if (pSocket->ReadMessage(message) != 0)
        return;
    if (!dispatch(message) || !stillHeld())
        return;
    // The first message above is dispatched even when it is empty; from here on an empty one,
    // which is also what a closed host yields, ends the pass.
    while (pSocket->ReadMessage(message) == 0 && !message.empty()) {
        if (!dispatch(message) || !stillHeld())
            return;
    }
}

void SendToHost(const std::unique_ptr<CListenSocket>& held, const std::string& text)
{
    if (held)
        held->SendText(text);
}
