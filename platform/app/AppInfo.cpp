/*
 * Takes the last path part of the /proc/self/exe link's target.
 */
#include "AppInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

std::string ExecutableName()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1).toStdString();
}
