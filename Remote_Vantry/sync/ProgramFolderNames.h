#pragma once

#include <QString>

// Whether a name the listener sent (a file, an archive entry, the milk file) stays inside the
// program folder when joined to it: not empty, not absolute, no drive and no ".." step.
bool IsNameInsideProgramFolder(const QString& name);
