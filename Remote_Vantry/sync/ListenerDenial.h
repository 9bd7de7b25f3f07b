#pragma once

#include <QString>

// What the operation line says when the listener ends the sync with REQUEST_DENIED and reason;
// newUser: the dataset name setting is empty.
QString DenialText(const QString& reason, bool newUser);
