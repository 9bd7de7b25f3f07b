// The test programs' own home: what they save per user never reaches the real profile.
#include "Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {
// Reads the variable itself, so that a test can compare Qt's idea of the home folder with it.
QString Home()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

// Asks the user database, which a changed HOME does not affect. The result is empty if the user
// has no entry there.
QString AccountHome()
{
    const passwd* account = ::getpwuid(::getuid());
    return account ? QString::fromLocal8Bit(account->pw_dir) : QString();
}

bool IsInside(const QString& path, const QString& folder)
{
    // The added slash keeps "/tmp/ab" from counting as inside "/tmp/a"; a folder is not inside
    // itself either. Symbolic links are not resolved.
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + "/");
}
}

TEST(TempHomeTest, HomeIsAFreshFolderOfThisProgram)
{
    const QString home = Home();
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_NE(QDir::cleanPath(home), QDir::cleanPath(AccountHome()));
    EXPECT_TRUE(IsInside(home, QDir::tempPath())) << home.toStdString();
    EXPECT_EQ(QDir::homePath(), home);
}

TEST(TempHomeTest, PerUserFoldersLieInsideIt)
{
    const QString home = Home();
    // XDG variables can move these folders away from HOME, so a correct HOME alone would not prove
    // where they lie.
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::ConfigLocation,
                                QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation})
        EXPECT_TRUE(IsInside(QStandardPaths::writableLocation(location), home))
            << QStandardPaths::writableLocation(location).toStdString();
}

TEST(TempHomeTest, TheProfileIsWrittenInsideIt)
{
    SetProfileKey("Local AppWizard-Generated Applications");
    auto profile = OpenProfile();
    profile->setValue("TempHomeTest/written", 1);
    // Values may wait in memory until a sync, and the file has to exist for the last check.
    profile->sync();
    EXPECT_TRUE(IsInside(profile->fileName(), Home())) << profile->fileName().toStdString();
    EXPECT_TRUE(QFileInfo::exists(profile->fileName()));
}

TEST(TempHomeTest, ProgramsStartedByATestShareIt)
{
    QProcess child;
    // The child's shell expands the variables, so the output shows what it inherited. An empty
    // variable still leaves two parts around the bar.
    child.start("sh", {"-c", "printf '%s|%s' \"$HOME\" \"$XDG_CONFIG_HOME\""});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QStringList seen = QString::fromLocal8Bit(child.readAllStandardOutput()).split('|');
    // Fatal, because the lines below index both parts.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], Home());
    EXPECT_TRUE(IsInside(seen[1], Home())) << seen[1].toStdString();
}
