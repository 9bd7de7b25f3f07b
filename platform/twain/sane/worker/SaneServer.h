#pragma once

#include "FrameReader.h"
#include "WireReader.h"
#include "WireWriter.h"

#include <sane/sane.h>

// The worker's side: starts SANE, greets the manager, then answers its requests one at a time
// on one device at most, until the manager goes.
class SaneServer {
public:
    explicit SaneServer(int channel);
    // The process's exit status.
    int Run();

private:
    bool Greet(SANE_Status initStatus);
    WireWriter Answer(WireReader& request);
    WireWriter ListDevices(WireReader& request);
    WireWriter Open(WireReader& request);
    WireWriter Option(int kind, WireReader& request);
    WireWriter Start();
    WireWriter GetParameters();
    WireWriter Read(WireReader& request);
    WireWriter Cancel();
    WireWriter Close();
    // A read of SANE's net backend answers nothing for ever once its daemon has gone.
    bool ChannelEnded() const;

    int m_channel;
    FrameReader m_requests;
    SANE_Handle m_handle = nullptr;
};
