/*
 * Points TMPDIR at its own folder on construction and restores the earlier value, or its absence,
 * on destruction.
 */
#include "ChildTempFolder.h"

#include <QtGlobal>

ChildTempFolder::ChildTempFolder() : m_hadTmpDir(qEnvironmentVariableIsSet("TMPDIR")), m_tmpDir(qgetenv("TMPDIR"))
{
    qputenv("TMPDIR", m_folder.path().toLocal8Bit());
}

ChildTempFolder::~ChildTempFolder()
{
    if (m_hadTmpDir)
        qputenv("TMPDIR", m_tmpDir);
    else
        qunsetenv("TMPDIR");
}
