/*
 * Finds the program's folder by cutting the last part off the /proc/self/exe link's target, unless
 * an override set earlier takes its place.
 */
#include "ExeDir.h"

#include "Cp1252.h"

#include <unistd.h>

#include <optional>
#include <vector>

namespace {
std::optional<std::string>& Override()
{
    static std::optional<std::string> dir;
    return dir;
}

std::string ReadSelfExe()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink does not report a cut: a count equal to the buffer's size may mean a longer
        // path, so only a smaller one is taken, else 4096 grows to 8192 and so on.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}
}

std::string ExeDirOf(const std::string& exePath)
{
    const auto slash = exePath.rfind('/');
    return slash == std::string::npos ? exePath : exePath.substr(0, slash);
}

std::string GetExeDirFsName()
{
    if (Override())
        return *Override();
    return ExeDirOf(ReadSelfExe());
}

std::string GetExeDir()
{
    // The file system names it in UTF-8; the program's own text is cp1252.
    return FromFsName(GetExeDirFsName());
}

void SetExeDirOverride(const std::string& fsName)
{
    if (fsName.empty())
        Override().reset();
    else
        Override() = fsName;
}
