/*
 * Picks the operation line's sentence for a denial reason, testing from the top so that the first
 * match wins; refusedFiles, milk and milkName matter only for NO_MORE_DATA.
 */
#include "sync/ListenerDenial.h"

QString DenialText(const QString& reason, bool newUser, const QStringList& refusedFiles, const MilkOutcome& milk,
                   const QString& milkName)
{
    if (reason == QLatin1String("NO_MORE_DATA"))
        return SyncCompleteText(refusedFiles, milk, milkName);
    // Has to stand before the plain DATASET_NOT_FOUND test, which would otherwise answer for a new
    // user too.
    if (newUser && (reason == QLatin1String("INVALID_REQUEST") || reason == QLatin1String("DATASET_NOT_FOUND")))
        return QStringLiteral("Zelvo cannot process the sync silently. Please sync through the Mobile Zelvo sync screen.");
    if (reason == QLatin1String("DATASET_NOT_FOUND"))
        return QStringLiteral("Dataset name not found.");
    if (reason == QLatin1String("ID_NOT_FOUND"))
        return QStringLiteral("User not found. Please set up your device through the Mobile Zelvo sync screen.");
    return QStringLiteral("The Sync operation has been cancelled - Response=%1").arg(reason);
}
