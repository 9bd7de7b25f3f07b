#pragma once

#include "sync/SyncCompleteText.h"

#include <QString>
#include <QStringList>

// What the operation line says when the listener ends the sync with REQUEST_DENIED and reason;
// newUser: the dataset name setting is empty; refusedFiles: the received files of the sync that
// could not be stored or unpacked; milk and milkName: why the milk file sent stayed.
QString DenialText(const QString& reason, bool newUser, const QStringList& refusedFiles,
                   const MilkOutcome& milk = {}, const QString& milkName = {});
