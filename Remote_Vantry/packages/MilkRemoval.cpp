// The milk file's delete never leaves a writer appending to a file without a name. Its steps, with
// a write lease held from the first check to the end (an open that begins meanwhile waits on it,
// bound to the file it found):
//   1. the lease, granted only while no other descriptor of the file is open anywhere;
//   2. the identity: still the file zipped (nobody can write to it now without opening it);
//   3. a rename to a private name, so no open that begins from now on finds it;
//   4. the lease taken again, refused when an open that found the old name is waiting on it:
//      then the file goes back under its name, and that opener gets it there;
//   5. the delete of the private name, then the lease let go.
// What remains: an open that had found the file by its name before step 3 but had not yet come to
// the lease by step 4 (a few instructions of one system call) opens the file without a name; and a
// process killed between steps 3 and 5 leaves the file under its private name
// (".<name>.receipt-<pid>" beside it), where a program it was waiting for writes on.
#include "packages/MilkRemoval.h"

#include "FileOpeners.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
MilkOutcome NotDeleted(int error)
{
    return {MilkKept::NotDeleted, QString::fromLocal8Bit(std::strerror(error))};
}

MilkKept KeptFor(OtherOpeners openers)
{
    return openers == OtherOpeners::Some ? MilkKept::OpenElsewhere : MilkKept::MaybeOpenElsewhere;
}

std::string PrivateName(const std::string& fsPath)
{
    const std::filesystem::path path(fsPath);
    const std::string name = "." + path.filename().string() + ".receipt-" + std::to_string(getpid());
    return (path.parent_path() / name).string();
}

// Whether name holds the file open on fd.
bool NameHolds(const std::string& name, int fd)
{
    struct stat named {};
    struct stat open {};
    return lstat(name.c_str(), &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// The file back under its own name, never over a file that took the name meanwhile (that one then
// goes with the next sync, and this one stays under its private name).
void PutBack(const std::string& privateName, const std::string& fsPath)
{
    renameat2(AT_FDCWD, privateName.c_str(), AT_FDCWD, fsPath.c_str(), RENAME_NOREPLACE);
}

// Steps 3 to 5 on the file open (and leased) on fd, which was checked at fsPath.
MilkOutcome DeleteUnseen(const std::string& fsPath, int fd)
{
    const std::string privateName = PrivateName(fsPath);
    if (std::rename(fsPath.c_str(), privateName.c_str()) != 0)
        return NotDeleted(errno);
    // Another file put at the name between the open and the rename is not the one zipped.
    if (!NameHolds(privateName, fd)) {
        PutBack(privateName, fsPath);
        return MilkKept::ChangedDuringSync;
    }
    const OtherOpeners openers = OtherOpenersOf(fd);
    if (openers != OtherOpeners::None) {
        PutBack(privateName, fsPath);
        return KeptFor(openers);
    }
    if (unlink(privateName.c_str()) != 0) {
        const int error = errno;
        PutBack(privateName, fsPath);
        return NotDeleted(error);
    }
    return MilkKept::No;
}
}

MilkOutcome RemoveMilkFile(const std::string& fsPath, const FileIdentity& zipped)
{
    // Without waiting on another program's lease: that program has it open.
    const UniqueFd file(open(fsPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.Valid()) {
        if (errno == ENOENT)
            return MilkKept::No;
        if (errno == EWOULDBLOCK)
            return MilkKept::OpenElsewhere;
        return errno == ELOOP ? MilkOutcome(MilkKept::ChangedDuringSync) : NotDeleted(errno);
    }
    const OtherOpeners openers = OtherOpenersOf(file.Get());
    if (openers != OtherOpeners::None)
        return KeptFor(openers);
    if (FileIdentity::OfOpenFile(file.Get()) != zipped)
        return MilkKept::ChangedDuringSync;
    // The lease goes with the descriptor, after the delete.
    return DeleteUnseen(fsPath, file.Get());
}
