#include "sync/SyncCompleteText.h"

namespace {
QString RefusedClause(const QStringList& refusedFiles)
{
    const int count = static_cast<int>(refusedFiles.size());
    const QString files = count == 1 ? QStringLiteral("received file") : QStringLiteral("received files");
    return QStringLiteral("%1 %2 could not be unpacked: %3").arg(count).arg(files, refusedFiles.join(QStringLiteral(", ")));
}

QString MilkClause(MilkKept milkKept, const QString& milkName)
{
    if (milkKept == MilkKept::NotSentInFull)
        return QStringLiteral("the milk file was not sent in full: it is kept for the next sync (%1)").arg(milkName);
    return QStringLiteral("the milk file changed during the sync and is kept (%1)").arg(milkName);
}
}

QString SyncCompleteText(const QStringList& refusedFiles, MilkKept milkKept, const QString& milkName)
{
    QStringList clauses;
    if (!refusedFiles.isEmpty())
        clauses.append(RefusedClause(refusedFiles));
    if (milkKept != MilkKept::No)
        clauses.append(MilkClause(milkKept, milkName));
    if (clauses.isEmpty())
        return QStringLiteral("Sync Complete.");
    return QStringLiteral("Sync Complete, but %1.").arg(clauses.join(QStringLiteral("; ")));
}
