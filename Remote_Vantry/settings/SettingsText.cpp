/*
 * Converts text between QString and Windows-1252 bytes, and checks or reads single setting values.
 */
#include "settings/SettingsText.h"

#include "Cp1252.h"
#include "LeadingInt.h"

std::string ToStdString(const QString& text)
{
    return QStringToCp1252(text);
}

QString FromStdString(std::string_view bytes)
{
    return Cp1252ToQString(bytes);
}

bool IsAddressSet(const QString& address)
{
    return address != QStringLiteral("0.0.0.0");
}

int ReadInt(const QString& text)
{
    // "12ab" gives 12, "ab" gives 0.
    return ReadLeadingInt(ToStdString(text));
}

bool FitsOnSettingsLine(const QString& text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}
