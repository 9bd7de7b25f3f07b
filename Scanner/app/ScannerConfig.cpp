/*
 * Fills the application object from two small files and creates its lock file. Only a failed read
 * of Scanner.Vkn is reported; a missing LastScanner.VKN or a lock file that cannot be created is
 * passed over.
 */
#include "app/ScannerConfig.h"

#include "app/CScannerApp.h"
#include "Cp1252.h"
#include "ExeDir.h"
#include "FileOps.h"
#include "SplitAt.h"

#include <algorithm>

namespace {
constexpr const char* kLastScannerFile = "LastScanner.VKN";
}

bool ReadScannerConfig(CScannerApp& app)
{
    if (app.m_bAccountsMode)
        return true;
    std::string content;
    if (!ReadWholeFile(GetExeDir() + "/Scanner.Vkn", content))
        return false;
    // Without a NUL find gives npos, the largest size_t, so min keeps the whole content.
    content.resize(std::min(content.size(), content.find('\0')));
    // Installs copied from Windows name the file as Data\Farm.mdb. Nothing is trimmed.
    std::replace(content.begin(), content.end(), '\\', '/');
    app.m_strDbPath = content;
    return true;
}

void ReadLastScanner(CScannerApp& app)
{
    std::ifstream in(kLastScannerFile, std::ios::binary);
    if (!in)
        return;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the CR of a CR LF ending in the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.find('=') == std::string::npos)
            continue;
        std::string key, value;
        SplitAt(line, '=', key, value);
        key = UpperCp1252(key);
        // A repeated key overwrites the earlier value, so the last line counts.
        if (key == "MANUFACTURER")
            app.m_strManufacturer = TrimWhite(value);
        else if (key == "PRODUCT")
            app.m_strProduct = TrimWhite(value);
    }
}

void CreateLockFile(CScannerApp& app)
{
    if (app.m_strLockFile.empty())
        return;
    app.m_lockStream.open(ToFsName(app.m_strLockFile), std::ios::binary | std::ios::trunc);
    if (!app.m_lockStream.is_open())
        return;
    // No flush: on disk the file stays empty until the close just before its deletion.
    app.m_lockStream << "SCANNER LOCKED\r\n";
    // Tells RemoveLockFile that there is a file to close and delete.
    app.m_bLockWritten = true;
}
