// One host command and its reply over loopback: the host peer sends, the host link socket reads
// the message and answers through SendText (with its event pump), the peer reads the reply.
#include "hostlink/CListenSocket.h"
#include "hostlink/CSocketHandler.h"
#include "hostlink/HostLink.h"
#include "HostPeer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
// The program's end of the link: it accepts one connection, greets it and answers every message
// with the same fixed text, so the cost of handling a real command stays out of the figure.
class EchoHandler : public CSocketHandler {
public:
    // Port 0 lets the system choose a free port, which Port() reads back from the socket.
    EchoHandler() : m_pListener(OpenHostListener(this, 0)) {}
    ~EchoHandler() override
    {
        // The listener was given a pointer to this handler, so the sockets are closed while the
        // handler is still whole.
        m_pListener.reset();
        m_pConnection.reset();
    }
    void OnClientAccepted(CListenSocket* pSocket) override
    {
        if (KeepFirstConnection(m_pConnection, pSocket))
            SendToHost(m_pConnection, kConnectedMessage);
    }
    void OnClientData(CListenSocket* pSocket) override
    {
        ReadHostMessages(pSocket, m_pConnection, [this](const std::string&) {
            SendToHost(m_pConnection, "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1");
            return true;
        });
    }
    unsigned Port() const
    {
        std::string address;
        unsigned port = 0;
        m_pListener->GetSockName(address, port);
        return port;
    }

private:
    std::unique_ptr<CListenSocket> m_pListener;
    std::unique_ptr<CListenSocket> m_pConnection;
};

void BM_HostCommandRoundTrip(benchmark::State& state)
{
    EchoHandler handler;
    // Both ends run in this one thread, so the peer is given an event pump to let the handler's
    // sockets work while it waits.
    HostPeer host([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    // The message read here is the greeting; left unread, it would be taken for the first reply in
    // the loop.
    if (!host.Connect("127.0.0.1", handler.Port(), 2000) || !host.NextMessage(2000)) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        host.Send("LINK_NEXT");
        if (!host.NextMessage(2000)) {
            state.SkipWithError("no reply");
            return;
        }
    }
}
}

BENCHMARK(BM_HostCommandRoundTrip)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
