#pragma once

#include <QString>
#include <QStringList>

// What the operation line says when the listener ends the sync with REQUEST_DENIED and reason;
// newUser: the dataset name setting is empty; refusedFiles: the received files of the sync that
// could not be stored or unpacked.
QString DenialText(const QString& reason, bool newUser, const QStringList& refusedFiles);
