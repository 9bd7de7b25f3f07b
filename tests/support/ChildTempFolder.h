#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// While it lives, the processes this one starts (death-test children too) make their temporary
// files and folders in a folder of its own, removed with it: a child that crashes or ends
// through _exit cannot leave them behind.
class ChildTempFolder {
public:
    ChildTempFolder();
    ~ChildTempFolder();
    ChildTempFolder(const ChildTempFolder&) = delete;
    ChildTempFolder& operator=(const ChildTempFolder&) = delete;

    QString Path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    bool m_hadTmpDir;
    QByteArray m_tmpDir;
};
