#pragma once

#include <QString>

#include <cstdint>
#include <string>

// The parlour's settings, kept in Vantry.Vkn next to the program. The application object holds
// them for the life of the process; the sync reads and writes the members directly.
class ParlourSettings {
public:
    QString GetDatasetName() const { return m_strDatasetName; }
    void SetDatasetName(const QString& name) { m_strDatasetName = name; }
    QString GetEnterpriseCode() const { return m_strEnterpriseCode; }
    void SetEnterpriseCode(const QString& code) { m_strEnterpriseCode = code; }
    QString GetParlourType() const { return m_strParlourType; }
    QString GetMilkFiles() const { return m_strMilkFiles; }
    void SetMilkFiles(const QString& files) { m_strMilkFiles = files; }
    QString GetAddress() const { return m_strAddress; }
    // The listener may switch a parlour to the mobile connection, never back.
    void Set3G(bool on);

    // Reads Vantry.Vkn; true when it was read and its settings are usable. A file whose checksum
    // fails ends the process after its message.
    bool LoadSettings();
    // Writes Vantry.Vkn with its checksum, first assigning a unique id when there is none; false
    // when the file cannot be written, or a setting holds a CR, LF or NUL (the file is left as it is).
    bool SaveSettings();

    // A fixed listener address is configured.
    bool HasFixedAddress() const;

    QString m_strDatasetName;
    QString m_strEnterpriseCode;
    QString m_strParlourType;
    QString m_strUserNo;
    QString m_strMilkFiles;
    QString m_str3G;
    int32_t m_nUniqueId = 0;
    QString m_strAddress;

private:
    bool IsUsable() const;
    bool FitsOnSettingsLines() const;
    std::string SettingsLines(int32_t uniqueId) const;
};

// The settings file's path: the program folder and "Vantry.Vkn", as a file-system name.
std::string GetSettingsFilePath();
