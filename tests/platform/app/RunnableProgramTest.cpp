#include "RunnableProgram.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace {
std::string RealProgram()
{
    std::ifstream in("/bin/true", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real program with its ELF header changed by patch.
std::string Patched(const std::function<void(ElfW(Ehdr)&)>& patch)
{
    std::string program = RealProgram();
    ElfW(Ehdr) header {};
    std::memcpy(&header, program.data(), sizeof header);
    patch(header);
    std::memcpy(program.data(), &header, sizeof header);
    return program;
}

struct Candidate {
    const char* label;
    std::function<std::string()> content;
    bool runs;
};

class RunnableProgramTest : public ::testing::TestWithParam<Candidate> {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    QTemporaryDir m_dir;
};
}

TEST_P(RunnableProgramTest, RunsOnlyWhenWholeAndOfThisMachine)
{
    std::ofstream(P("program"), std::ios::binary) << GetParam().content();
    chmod(P("program").c_str(), 0755);
    EXPECT_EQ(CanRunHere(P("program")), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RunnableProgramTest,
    ::testing::Values(
        Candidate{"AProgramOfThisMachine", RealProgram, true},
        Candidate{"AScript", [] { return std::string("#!/bin/sh\nexit 3\n"); }, true},
        Candidate{"AnEmptyFile", [] { return std::string(); }, false},
        Candidate{"TextJunk", [] { return std::string("Remote Vantry 11.5.301 release notes\n"); }, false},
        Candidate{"BinaryJunk",
                  [] { return std::string("\x7f\x45LF\x02\x01\x01", 7) + std::string(200, '\xff'); }, false},
        Candidate{"CutInHalf", [] { return RealProgram().substr(0, RealProgram().size() / 2); }, false},
        Candidate{"CutAfterItsHeader", [] { return RealProgram().substr(0, sizeof(ElfW(Ehdr))); }, false},
        Candidate{"ForAnotherMachine",
                  [] {
                      return Patched([](ElfW(Ehdr)& h) {
                          h.e_machine = h.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
                      });
                  },
                  false},
        Candidate{"OfTheOtherByteOrder",
                  [] {
                      return Patched([](ElfW(Ehdr)& h) {
                          h.e_ident[EI_DATA] = h.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
                      });
                  },
                  false},
        Candidate{"OfTheOtherWordSize",
                  [] {
                      return Patched([](ElfW(Ehdr)& h) {
                          h.e_ident[EI_CLASS] = h.e_ident[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
                      });
                  },
                  false},
        Candidate{"AnObjectFile", [] { return Patched([](ElfW(Ehdr)& h) { h.e_type = ET_REL; }); }, false}),
    [](const ::testing::TestParamInfo<Candidate>& info) { return std::string(info.param.label); });

TEST(RunnableProgram, AFolderALinkAndNothingDoNotRun)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(mkdir((folder + "/Remote_Vantry").c_str(), 0755), 0);
    EXPECT_FALSE(CanRunHere(folder + "/Remote_Vantry"));
    ASSERT_EQ(symlink("/bin/true", (folder + "/link").c_str()), 0);
    EXPECT_FALSE(CanRunHere(folder + "/link"));
    EXPECT_FALSE(CanRunHere(folder + "/missing"));
}
