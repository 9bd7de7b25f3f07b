/*
 * Checks how a program file's first bytes decide its command line. An ELF or "#!" file is made
 * executable and run directly, while other content goes through /bin/sh and keeps its mode. Each
 * case writes a Load.bat with its head, then compares the arguments and the permission bits.
 */
#include "ProgramCommand.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {
struct Case {
    const char* label;
    std::string head;
    bool runsItself;
};

class ProgramCommandTest : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir m_dir;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.label;
}
}

TEST_P(ProgramCommandTest, ShellScriptsGoThroughShOthersRunThemselves)
{
    const std::string program = m_dir.path().toStdString() + "/Load.bat";
    std::ofstream(program, std::ios::binary) << GetParam().head << "rest of the file\n";
    // The file starts without execute bits, so 0755 afterwards can come only from ProgramCommand.
    chmod(program.c_str(), 0644);

    const std::vector<std::string> argv = ProgramCommand(program, {"-pre-update"});
    struct stat st {};
    ASSERT_EQ(stat(program.c_str(), &st), 0);
    if (GetParam().runsItself) {
        EXPECT_EQ(argv, (std::vector<std::string>{program, "-pre-update"}));
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    } else {
        EXPECT_EQ(argv, (std::vector<std::string>{"/bin/sh", program, "-pre-update"}));
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
}

// The ELF literal is split because "E" would otherwise be read as another hex digit of \x7f.
INSTANTIATE_TEST_SUITE_P(Heads, ProgramCommandTest,
                         ::testing::Values(Case{"Elf", std::string("\x7f" "ELF\x02\x01", 6), true},
                                           Case{"Shebang", "#!/bin/sh\n", true}, Case{"Plain", "echo x\n", false},
                                           Case{"Empty", "", false}, Case{"DosBatch", "@echo off\r\n", false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });
