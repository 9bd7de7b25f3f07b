/*
 * Reads key=value settings in two stages: the raw bytes are first brought to one plain form, and a
 * lookup is then a simple text search. GetConfigInt goes through GetConfigValue, which reads the
 * file from disk again for each key. LookupSettings.cpp puts its own file through the same two
 * stages.
 */
#include "settings/TimeoutsFile.h"

#include "settings/SettingsText.h"
#include "settings/VantryNames.h"

#include "ExeDir.h"
#include "FileOps.h"
#include "MessageBox.h"
#include "ProcessEnd.h"

namespace {
bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString NormaliseLine(const QString& rawLine)
{
    QString line = TrimBlanks(rawLine);
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // No '=' or nothing before it: the line has no key and stays as trimmed.
    if (equals <= 0)
        return line;
    qsizetype keyEnd = equals;
    while (keyEnd > 0 && IsBlank(line[keyEnd - 1]))
        --keyEnd;
    qsizetype valueBegin = equals + 1;
    while (valueBegin < line.size() && IsBlank(line[valueBegin]))
        ++valueBegin;
    // " Retries = 5 " has become "Retries=5"; blanks inside the value stay.
    return line.left(keyEnd) + QLatin1Char('=') + line.mid(valueBegin);
}

// Upper case one character for one, so that offsets found in the copy fit the original.
QString UpperSameLength(const QString& text)
{
    QString upper = text;
    // QString::toUpper could turn one letter into two (ß into SS) and shift the offsets after it.
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}
}

std::string GetTimeoutsFilePath()
{
    return GetExeDirFsName() + "/" + kTimeoutsFileName;
}

QString NormaliseConfigText(std::string_view bytes)
{
    QString result;
    std::string line;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            // A CR LF pair ends two lines, the second empty; the extra line does no harm, as no
            // key starts it.
            result += NormaliseLine(FromStdString(line)) + QStringLiteral("\r\n");
            line.clear();
        } else {
            line += c;
        }
    }
    return result;
}

QString ReadTimeoutsFile()
{
    std::string bytes;
    if (!ReadWholeFsFile(GetTimeoutsFilePath(), bytes)) {
        ShowBox("ERROR: 'Parlour_Timeouts.vkn' not found", BoxIcon::Plain, BoxButtons::Ok, "Error");
        EndProcessNow();
        return {};
    }
    return NormaliseConfigText(bytes);
}

QString FindConfigValue(const QString& normalised, const QString& key)
{
    const QString upperText = UpperSameLength(normalised);
    const QString pattern = UpperSameLength(key) + QLatin1Char('=');
    qsizetype valueBegin;
    if (upperText.startsWith(pattern)) {
        valueBegin = pattern.size();
    } else {
        // The LF ties the match to a line's start. In "A=1\r\nB=2\r\n" key "b" is found at 4, so
        // the value begins at 4 + 1 + 2 = 7.
        const qsizetype at = upperText.indexOf(QLatin1Char('\n') + pattern);
        if (at < 0)
            return {};
        valueBegin = at + 1 + pattern.size();
    }
    qsizetype valueEnd = normalised.indexOf(QLatin1Char('\r'), valueBegin);
    if (valueEnd < 0)
        valueEnd = normalised.size();
    return normalised.mid(valueBegin, valueEnd - valueBegin);
}

QString GetConfigValue(const QString& key)
{
    const QString value = FindConfigValue(ReadTimeoutsFile(), key);
    // A key with nothing after its '=' gets the same message as a missing one.
    if (value.isEmpty())
        ShowBox("'" + ToStdString(key) + "' not found in Config files", BoxIcon::Plain, BoxButtons::Ok, "ERROR");
    return value;
}

int GetConfigInt(const QString& key)
{
    return ReadInt(GetConfigValue(key));
}

int GetDataRetries()
{
    return GetConfigInt(QStringLiteral("DataRetries"));
}
