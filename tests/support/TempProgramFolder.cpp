/*
 * Makes a temporary folder and sets it as the executable folder's override until the object goes.
 * The file helpers take paths relative to that folder and join them through PathOf. The destructor
 * sets an empty override, not an earlier one, so the lifetimes of two objects should not overlap.
 */
#include "TempProgramFolder.h"

#include "ExeDir.h"

#include <QFileInfo>

#include <QDir>
#include <QFile>

#include <fstream>
#include <sstream>
#include <stdexcept>

// No '-' in the path: a -K or -N value on a command line ends at the first one.
TempProgramFolder::TempProgramFolder(const QString& name) : m_dir(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("_XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    SetExeDirOverride(Path());
}

TempProgramFolder::~TempProgramFolder()
{
    SetExeDirOverride({});
}

std::string TempProgramFolder::Path() const
{
    return m_dir.path().toStdString();
}

std::string TempProgramFolder::PathOf(const std::string& relative) const
{
    return Path() + "/" + relative;
}

void TempProgramFolder::WriteFile(const std::string& relative, const std::string& bytes) const
{
    std::ofstream out(PathOf(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open shows here too: parent folders are not created, so MakeFolder has to come
    // first.
    if (!out)
        throw std::runtime_error("cannot write " + relative);
}

std::string TempProgramFolder::ReadFile(const std::string& relative) const
{
    std::ifstream in(PathOf(relative), std::ios::binary);
    std::ostringstream content;
    // A missing file reads as an empty string, just like an empty one; Exists tells them apart.
    content << in.rdbuf();
    return content.str();
}

bool TempProgramFolder::Exists(const std::string& relative) const
{
    return QFile::exists(QString::fromStdString(PathOf(relative)));
}

void TempProgramFolder::MakeFolder(const std::string& relative) const
{
    QDir().mkpath(QString::fromStdString(PathOf(relative)));
}

std::string TempProgramFolder::CopyExecutable(const std::string& builtPath) const
{
    // Just the file name is kept: build/bin/tool becomes tool, directly in the folder.
    const QString target = QString::fromStdString(PathOf(QFileInfo(QString::fromStdString(builtPath)).fileName().toStdString()));
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(QString::fromStdString(builtPath), target))
        throw std::runtime_error("cannot copy " + builtPath);
    return target.toStdString();
}
