#include "sync/ProgramFolderNames.h"

#include <QRegularExpression>

bool IsNameInsideProgramFolder(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    static const QRegularExpression kDrive(QStringLiteral("^[A-Za-z]:"));
    if (kDrive.match(name).hasMatch())
        return false;
    const QStringList steps = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !steps.contains(QStringLiteral(".."));
}
