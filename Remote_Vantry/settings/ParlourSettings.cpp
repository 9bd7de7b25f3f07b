#include "settings/ParlourSettings.h"

#include "settings/SettingsFile.h"
#include "settings/SettingsText.h"
#include "settings/VantryNames.h"

#include "AtomicWrite.h"
#include "ExeDir.h"
#include "FileOps.h"
#include "MessageBox.h"
#include "ProcessEnd.h"
#include "SplitAt.h"
#include "TickCount.h"

#include <algorithm>
#include <array>

namespace {
constexpr int kSettingLines = 8;

// The file's text with its CR bytes dropped, as wide text.
QString TextWithoutCR(std::string bytes)
{
    std::erase(bytes, '\r');
    return FromStdString(bytes);
}
}

std::string GetSettingsFilePath()
{
    return GetExeDirFsName() + "/" + kSettingsFileName;
}

void ParlourSettings::Set3G(bool on)
{
    if (on)
        m_str3G = QStringLiteral("1");
}

bool ParlourSettings::HasFixedAddress() const
{
    return !m_strAddress.isEmpty() && IsAddressSet(m_strAddress);
}

bool ParlourSettings::LoadSettings()
{
    std::string bytes;
    if (!ReadWholeFsFile(GetSettingsFilePath(), bytes))
        return false;
    // The last 10 bytes are the checksum line itself.
    const int32_t checksum = bytes.size() > kChecksumLineSize
                                 ? SettingsChecksum(std::string_view(bytes).substr(0, bytes.size() - kChecksumLineSize))
                                 : 0;

    QString rest = TextWithoutCR(std::move(bytes));
    std::array<QString, kSettingLines> lines;
    for (QString& line : lines)
        SplitAt(rest, QLatin1Char('\n'), line, rest);
    QString checksumText = rest;
    // The older layout has no address line: its eighth line is the checksum.
    if (rest.isEmpty()) {
        checksumText = lines[7];
        lines[7].clear();
    }
    m_strDatasetName = lines[0];
    m_strEnterpriseCode = lines[1];
    m_strParlourType = lines[2];
    m_strUserNo = lines[3];
    m_str3G = lines[4];
    m_strMilkFiles = lines[5];
    m_nUniqueId = ReadInt(lines[6]);
    m_strAddress = lines[7];

    if (ReadInt(checksumText) != checksum) {
        ShowBox("Checksum on VKN file failed", BoxIcon::Plain, BoxButtons::Ok, kProgramTitle);
        EndProcessNow();
        return false;
    }
    return IsUsable();
}

// A mobile connection needs the user number for its address lookup, so a 3G flag without one is
// not usable either (the setup dialog refuses that combination too).
bool ParlourSettings::IsUsable() const
{
    if (m_strParlourType.isEmpty() || m_str3G.isEmpty() || m_nUniqueId == 0)
        return false;
    return !(m_str3G == QStringLiteral("1") && m_strUserNo.isEmpty());
}

// The reader takes the file line by line: a setting that holds a line break would never read back.
bool ParlourSettings::FitsOnSettingsLines() const
{
    return std::ranges::all_of(
        std::array{&m_strDatasetName, &m_strEnterpriseCode, &m_strParlourType, &m_strUserNo, &m_str3G,
                   &m_strMilkFiles, &m_strAddress},
        [](const QString* setting) { return FitsOnSettingsLine(*setting); });
}

std::string ParlourSettings::SettingsLines(int32_t uniqueId) const
{
    const QString crlf = QStringLiteral("\r\n");
    const QString text = m_strDatasetName + crlf + m_strEnterpriseCode + crlf + m_strParlourType + crlf + m_strUserNo
                         + crlf + m_str3G + crlf + m_strMilkFiles + crlf + QString::number(uniqueId) + crlf
                         + m_strAddress + crlf;
    return ToStdString(text);
}

bool ParlourSettings::SaveSettings()
{
    if (!FitsOnSettingsLines())
        return false;
    const int32_t uniqueId = m_nUniqueId != 0 ? m_nUniqueId : static_cast<int32_t>(GetTickCount());
    const std::string lines = SettingsLines(uniqueId);
    const std::string file = lines + ChecksumLine(lines);
    // Written whole to a temporary file and renamed over the old one, so that a failure at any
    // point leaves the old file, never one that fails its checksum. One retry for a passing fault.
    const std::string path = GetSettingsFilePath();
    const auto writer = [&](FILE* out) { return fwrite(file.data(), 1, file.size(), out) == file.size(); };
    if (!WriteFsFileAtomically(path, writer) && !WriteFsFileAtomically(path, writer))
        return false;
    m_nUniqueId = uniqueId;
    return true;
}
