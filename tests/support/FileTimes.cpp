/*
 * Reads and sets modification times to the nanosecond, reporting failures as test expectations.
 */
#include "FileTimes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

timespec ModificationTime(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

void SetModificationTime(const std::string& path, timespec mtime)
{
    // The first entry is the access time, which UTIME_OMIT leaves unchanged.
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}
