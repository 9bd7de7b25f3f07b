#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

// A CUPS scheduler of its own in a temporary folder (its own cupsd.conf and cups-files.conf, a
// local socket in that folder), with queues that write each job's PDF into that folder through a
// pass-through filter, so tests print along the real road and read what came out. While it
// runs, CUPS_SERVER points this process (and what it starts) at it.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler and waits until it answers; false with the reason when it cannot run
    // here.
    bool Start(std::string& why);
    // Points CUPS_SERVER at the folder's socket without starting the scheduler: the print system
    // is not running.
    void PointAtNoScheduler();

    // An A4 queue whose jobs' PDF lands in OutputOf(queue); copiesDefault is its own number of
    // copies.
    bool AddQueue(const std::string& queue, int copiesDefault, std::string& why);
    bool RemoveQueue(const std::string& queue);
    std::string OutputOf(const std::string& queue) const;

    // What the queue received for one job: the copies and the options it was asked for.
    struct Job {
        std::string id;
        int copies = 0;
        std::string options;
    };
    // Waits until the queue has completed at least count jobs; the jobs as the filter saw them.
    std::vector<Job> CompletedJobs(const std::string& queue, size_t count, int timeoutMs) const;
    // Every job the queue holds or held, whatever its state.
    std::vector<std::string> AllJobs(const std::string& queue) const;

    std::string SocketPath() const;

private:
    std::string Path(const std::string& relative) const;
    bool WriteConfiguration(std::string& why) const;
    bool WaitUntilAnswering(int timeoutMs) const;
    // Runs one of the CUPS client tools against this scheduler.
    void PointCupsHere();
    bool RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr) const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QByteArray m_previousServer;
    bool m_bPointed = false;
    bool m_hadServer = false;
};
