/*
 * Reads the version that a built ELF program carries in a note section. The tests leave the built
 * program as it is and work on copies made by strip and objcopy: one stripped, one with its note
 * replaced, one with the note removed. Whatever yields no version must give nullopt and not an
 * error or an empty text.
 */
#include "VersionResource.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {
class VersionResourceTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }

    // objcopy on a copy of the built program; false when objcopy failed.
    static bool Objcopy(const QStringList& args)
    {
        QProcess objcopy;
        objcopy.start(QStringLiteral("objcopy"), args);
        // Also false when objcopy is not installed, since a process that never started cannot
        // finish.
        return objcopy.waitForFinished(30000) && objcopy.exitCode() == 0;
    }

    QTemporaryDir m_dir;
};
}

TEST_F(VersionResourceTest, TheBuiltProgramCarriesTheBuildsVersion)
{
    EXPECT_EQ(ReadFileVersion(VERSIONED_EXE), std::optional<std::string>("11.5.300"));
}

TEST_F(VersionResourceTest, StripKeepsTheVersion)
{
    QProcess strip;
    strip.start(QStringLiteral("strip"), {QStringLiteral("-o"), QString::fromStdString(P("stripped")),
                                          QStringLiteral(VERSIONED_EXE)});
    ASSERT_TRUE(strip.waitForFinished(30000) && strip.exitCode() == 0);
    EXPECT_EQ(ReadFileVersion(P("stripped")), std::optional<std::string>("11.5.300"));
}

TEST_F(VersionResourceTest, ANoteOfAnotherVersionIsReadBack)
{
    // The temporary stream closes here, so the note is complete on disk before objcopy reads it.
    std::ofstream(P("note.bin"), std::ios::binary) << MakeVersionNote("11.5.301");
    ASSERT_TRUE(Objcopy({QStringLiteral("--update-section"),
                         QStringLiteral("%1=%2").arg(QString::fromLatin1(kVersionNoteSection), QString::fromStdString(P("note.bin"))),
                         QStringLiteral(VERSIONED_EXE), QString::fromStdString(P("newer"))}));
    EXPECT_EQ(ReadFileVersion(P("newer")), std::optional<std::string>("11.5.301"));
}

TEST_F(VersionResourceTest, NoNoteNoFileOrNoElfFileGivesNothing)
{
    ASSERT_TRUE(Objcopy({QStringLiteral("--remove-section"), QString::fromLatin1(kVersionNoteSection),
                         QStringLiteral(VERSIONED_EXE), QString::fromStdString(P("bare"))}));
    EXPECT_EQ(ReadFileVersion(P("bare")), std::nullopt);
    EXPECT_EQ(ReadFileVersion(P("missing")), std::nullopt);
    // The version stands in the script as plain text, so a mere search for digits would wrongly
    // find it.
    std::ofstream(P("script"), std::ios::binary) << "#!/bin/sh\necho 11.5.300\n";
    EXPECT_EQ(ReadFileVersion(P("script")), std::nullopt);
    // The literal is split because "\x7fE" would be read as one longer hex escape. The file ends
    // after seven identification bytes, before the header is complete.
    std::ofstream(P("truncated"), std::ios::binary) << "\x7f" "ELF\x02\x01\x01";
    EXPECT_EQ(ReadFileVersion(P("truncated")), std::nullopt);
}
