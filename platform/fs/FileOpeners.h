#pragma once

// Whether a file open on a descriptor of this process is open anywhere else.
enum class OtherOpeners {
    None,   // this descriptor is the file's only one
    Some,   // another descriptor of the file is open, or an open of it has begun
    Maybe,  // none seen, but a process of the file's owner could not be looked at
};

// Who else has the file open on fd. Takes, or takes again, a write lease on fd: the kernel grants
// it only while fd is the file's one open descriptor, counting every process of every user; an
// open that begins while it is held waits until fd is closed. The lease lasts until then.
// Where no lease can be had (a file system without leases, a file of another user without the
// privilege to lease it), the open descriptors of the processes in /proc that this process may
// look at tell instead: other users' processes and those that made themselves unreadable are not
// seen, and an unseen process of the file's owner, when that owner is another user, counts as Maybe.
OtherOpeners OtherOpenersOf(int fd);
