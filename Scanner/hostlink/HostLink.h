#pragma once

#include "hostlink/CListenSocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CSocketHandler;

// The rules both host-driven dialogs follow on the host link.

// Sent on a connection as soon as it is kept as the host.
inline constexpr const char* kConnectedMessage = "CONNECTED:";
// Shown when the dialog cannot listen; it goes on without a host.
inline constexpr const char* kFailedToOpenCommsMessage = "Failed to open Comms";

// The dialog's listening socket on the application's port. When it cannot listen the message box
// says so and the socket is still returned, listening on nothing.
std::unique_ptr<CListenSocket> OpenHostListener(CSocketHandler* pHandler, int32_t nPort);

// One host at a time: the first connection becomes the held one (true); any other is closed and
// destroyed at once, receiving nothing (false).
bool KeepFirstConnection(std::unique_ptr<CListenSocket>& held, CListenSocket* pFresh);

// Returns false when the dispatch has released the connection it was reading.
using HostMessageDispatch = std::function<bool(const std::string& message)>;

// The read pass on a data notification: hands each complete message to dispatch, in arrival order.
// It never waits for the rest of a message and stops at an empty message. After every dispatch it
// goes on only while pSocket is still the held connection, since a command handled meanwhile (inside
// a send or a message box) may have released and destroyed it.
void ReadHostMessages(CListenSocket* pSocket, const std::unique_ptr<CListenSocket>& held,
                      const HostMessageDispatch& dispatch);

// Sends text to the held host; without one the text is dropped.
void SendToHost(const std::unique_ptr<CListenSocket>& held, const std::string& text);
