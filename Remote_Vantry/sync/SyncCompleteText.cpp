/*
 * Builds the closing sentence of a sync from up to two clauses, refused files first and the milk
 * file second. SyncCompleteText asks for a clause only when there is something to tell, so no
 * clause at all means the plain sentence.
 */
#include "sync/SyncCompleteText.h"

namespace {
QString RefusedClause(const QStringList& refusedFiles)
{
    const int count = static_cast<int>(refusedFiles.size());
    const QString files = count == 1 ? QStringLiteral("received file") : QStringLiteral("received files");
    // The names go in together with the noun in one arg call, so a "%1" inside a file name is not
    // taken for a placeholder.
    return QStringLiteral("%1 %2 could not be unpacked: %3").arg(count).arg(files, refusedFiles.join(QStringLiteral(", ")));
}

QString MilkClause(const MilkOutcome& milk, const QString& milkName)
{
    switch (milk.kept) {
    case MilkKept::NotSentInFull:
        return QStringLiteral("the milk file was not sent in full: it is kept for the next sync (%1)").arg(milkName);
    case MilkKept::OpenElsewhere:
        return QStringLiteral("the milk file is open in another program and is kept (%1)").arg(milkName);
    case MilkKept::MaybeOpenElsewhere:
        return QStringLiteral("the milk file may be open in another program and is kept (%1)").arg(milkName);
    case MilkKept::NotDeleted:
        return QStringLiteral("the milk file could not be deleted (%1): its records will be sent again (%2)")
            .arg(milk.reason, milkName);
    case MilkKept::ChangedDuringSync:
        return QStringLiteral("the milk file changed during the sync and is kept (%1)").arg(milkName);
    // Listed without a default, so the compiler can warn when a new MilkKept value has no clause.
    case MilkKept::No:
        break;
    }
    return {};
}
}

QString SyncCompleteText(const QStringList& refusedFiles, const MilkOutcome& milk, const QString& milkName)
{
    QStringList clauses;
    if (!refusedFiles.isEmpty())
        clauses.append(RefusedClause(refusedFiles));
    if (milk.kept != MilkKept::No)
        clauses.append(MilkClause(milk, milkName));
    if (clauses.isEmpty())
        return QStringLiteral("Sync Complete.");
    // With a.zip refused and the milk file changed: "Sync Complete, but 1 received file could not
    // be unpacked: a.zip; the milk file changed during the sync and is kept (...)."
    return QStringLiteral("Sync Complete, but %1.").arg(clauses.join(QStringLiteral("; ")));
}
