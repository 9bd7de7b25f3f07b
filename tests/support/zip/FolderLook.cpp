/*
 * Reads files and lists folder trees, so a test can compare what is on disk with what it expects.
 */
#include "FolderLook.h"

#include <QDir>
#include <QDirIterator>

#include <fstream>
#include <sstream>

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

QStringList TreeBelow(const std::string& folder)
{
    const QDir top(QString::fromStdString(folder));
    QStringList names;
    QDirIterator it(top.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << top.relativeFilePath(it.next());
    // The iterator gives no fixed order; sorting makes lists comparable.
    names.sort();
    return names;
}
