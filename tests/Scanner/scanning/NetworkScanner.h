#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>

// SANE's network daemon (saned) serving SANE's test scanner on 127.0.0.1 to this test and the
// programs it starts, in a network namespace of the test's own (EnterIsolatedNetwork), where
// the standard SANE port is free. Its pages come slowly enough that a batch can be cut in the
// middle of a page.
class NetworkScanner {
public:
    NetworkScanner();
    ~NetworkScanner();
    NetworkScanner(const NetworkScanner&) = delete;
    NetworkScanner& operator=(const NetworkScanner&) = delete;

    // Enters the namespace and starts the daemon; true once it takes connections. Otherwise
    // false with the reason (no saned installed, no namespace allowed).
    bool Start(std::string& whyNot);
    // Kills the daemon and everything it serves at once, as a crash or a pulled cable would.
    void Kill();
    // Stops the daemon and everything it serves: its connections stay open and nothing answers
    // on them, as on a machine that hangs.
    void Freeze();
    // Resumes what Freeze stopped: the daemon answers on its open connections again.
    void Thaw();

    // A SANE configuration folder for clients: only the net backend, naming 127.0.0.1.
    std::string ClientConfigFolder() const;
    // The device's name through the net backend and the identity our manager gives it.
    static constexpr const char* kManufacturer = "Noname";
    static constexpr const char* kProduct = "frontend-tester";

private:
    std::string ServerConfigFolder() const;
    void WriteConfiguration() const;
    bool WaitUntilListening(int timeoutMs) const;

    QTemporaryDir m_folder;
    QProcess m_daemon;
};
