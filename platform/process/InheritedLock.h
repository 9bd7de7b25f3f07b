#pragma once

#include <sys/types.h>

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
    // Notes in the lock file the process group made for the program started with the taken lock
    // (ChildProcess's OwnGroup), for KillHolders. Without the note no group is killed whole; false
    // when it could not be written (a lock file this user may not write).
    bool NoteHoldersGroup(pid_t group) const;

    // Kills every other process that holds the lock (a process that only has the file open is
    // no holder); a holder in the noted group with all of that group, what the started program
    // started too. Our own process group is never signalled. Waits kKilledProcessWait at most
    // for the killed ones to end: one that has not ended by then is left, holding the lock.
    // Holders it may not look at (another user's, or ones that made themselves unreadable)
    // cannot be found, so the lock may still be held afterwards.
    void KillHolders() const;

private:
    std::string m_path;
    int m_fd = -1;
};
