#pragma once

#include <QString>
#include <QStringList>

// What the operation line says when a sync has run to its end: plain "Sync Complete." only when
// every received file was stored and unpacked; otherwise how many were not, and their names.
QString SyncCompleteText(const QStringList& refusedFiles);
