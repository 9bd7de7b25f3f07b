#pragma once

#include <QTemporaryDir>

#include <string>

// A throw-away program folder: GetExeDir() points at it while the object lives.
class TempProgramFolder {
public:
    // The folder's name starts with name (UTF-8), followed by '_' and random letters.
    explicit TempProgramFolder(const QString& name = QStringLiteral("farm"));
    ~TempProgramFolder();

    // UTF-8 path of the folder.
    std::string Path() const;
    std::string PathOf(const std::string& relative) const;

    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;

    // Copies a built executable into the folder; returns the copy's path.
    std::string CopyExecutable(const std::string& builtPath) const;

private:
    QTemporaryDir m_dir;
};
