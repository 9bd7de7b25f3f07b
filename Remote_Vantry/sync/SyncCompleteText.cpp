#include "sync/SyncCompleteText.h"

QString SyncCompleteText(const QStringList& refusedFiles)
{
    if (refusedFiles.isEmpty())
        return QStringLiteral("Sync Complete.");
    const int count = static_cast<int>(refusedFiles.size());
    const QString files = count == 1 ? QStringLiteral("received file") : QStringLiteral("received files");
    return QStringLiteral("Sync Complete, but %1 %2 could not be unpacked: %3.")
        .arg(count)
        .arg(files, refusedFiles.join(QStringLiteral(", ")));
}
