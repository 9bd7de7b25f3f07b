#pragma once

#include <string>

// A lock that the programs started with it keep for as long as any of them runs, whatever becomes
// of the process that started them: an exclusive flock on a file whose open description a started
// program inherits (ChildProcess::Start's inherited descriptor), and with it everything that
// program starts. So the next taker waits for the last holder also across a restart of the
// starting program. The file is never deleted: a new file of the same name would be a second lock.
class InheritedLock {
public:
    enum class Outcome {
        Taken,
        Held,         // a program started with it earlier still has it
        Unavailable,  // the file cannot be opened, made or locked
    };

    // path: the lock file's file-system name.
    explicit InheritedLock(std::string path);
    ~InheritedLock();
    InheritedLock(const InheritedLock&) = delete;
    InheritedLock& operator=(const InheritedLock&) = delete;

    // Takes the lock, making the file when it is missing. Our own hold ends with this object, so
    // the lock then lives only in the programs started with Descriptor().
    Outcome Take();
    // The taken lock's descriptor, for the program it is taken for; -1 when not taken.
    int Descriptor() const { return m_fd; }

    // Kills every other process that has the lock file open, each with its process group (what
    // it started goes too), and waits until the killed ones have ended. Our own process group is
    // never signalled.
    void KillHolders() const;

private:
    std::string m_path;
    int m_fd = -1;
};
