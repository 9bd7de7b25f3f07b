#pragma once

#include <QTemporaryDir>

#include <string>

// A host on the test's isolated network (EnterIsolatedNetwork) that never answers: its address is
// routed to a network device that drops every packet it is sent, so a TCP connection to it waits
// out the system's whole connect time-out (about two minutes), as for a scanner host switched off
// or behind a firewall that drops packets.
class DroppingHost {
public:
    static constexpr const char* kAddress = "192.0.2.10";

    DroppingHost();

    // Enters the isolated network, adds the device and writes the client folder; false with the
    // reason (no namespace allowed, no such device in this kernel, no ip tool).
    bool Start(std::string& whyNot);

    // A SANE configuration folder for clients: SANE's test scanner as the project's tests
    // configure it, and the net backend naming this host.
    std::string ClientConfigFolder() const;

private:
    void WriteClientConfiguration() const;

    QTemporaryDir m_folder;
};
