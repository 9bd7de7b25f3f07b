/*
 * Checks a prediction of whether the system could start a file, mostly without starting it.
 * Table-driven cases write one file, or a file and its interpreter, into a temporary folder and
 * compare the answer of CanRunHere with the expected one. Where the limit belongs to the kernel,
 * as with long interpreter names and chains of scripts, the file is also really started and the
 * two answers must agree. ProgramFolder underlies these tests and passes its own path as the
 * working folder.
 */
#include "RunnableProgram.h"

#include "ProgramImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <elf.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

extern char** environ;

namespace {
class ProgramFolder {
public:
    std::string Path() const { return m_dir.path().toStdString(); }
    std::string P(const std::string& name) const { return Path() + "/" + name; }
    void Write(const std::string& name, const std::string& content, mode_t mode) const
    {
        // The stream is a temporary, so the file is closed at the end of this statement. A file
        // still open for writing could not be executed: the system would answer "text file busy".
        std::ofstream(P(name), std::ios::binary) << content;
        // chmod sets the mode exactly, whereas the mode of a newly created file depends on the
        // umask.
        chmod(P(name).c_str(), mode);
    }
    bool CanRun(const std::string& name) const { return CanRunHere(P(name), Path()); }

private:
    QTemporaryDir m_dir;
};

// The content is a function, so programs are read and patched when the case runs, not while the
// test list is being built.
struct Candidate {
    const char* label;
    std::function<std::string()> content;
    bool runs;
};

std::string Text(const char* text)
{
    return text;
}

class RunnableProgramTest : public ::testing::TestWithParam<Candidate> {
protected:
    ProgramFolder m_folder;
};
}

TEST_P(RunnableProgramTest, RunsOnlyWhenWholeAndOfThisMachine)
{
    m_folder.Write("program", GetParam().content(), 0755);
    EXPECT_EQ(m_folder.CanRun("program"), GetParam().runs);
}

// The failing scripts each break one thing about the first line. With CRLF ends, for instance, the
// interpreter's name becomes "/bin/sh" plus a carriage return, which names no file. The cut
// programs keep a valid header, so the header alone must not be enough for a yes.
INSTANTIATE_TEST_SUITE_P(
    Files, RunnableProgramTest,
    ::testing::Values(
        Candidate{"AProgramOfThisMachine", RealProgram, true},
        Candidate{"AScript", [] { return Text("#!/bin/sh\nexit 3\n"); }, true},
        Candidate{"AScriptWithBlanksAndAnArgument", [] { return Text("#! \t/bin/sh -e \nexit 3\n"); }, true},
        Candidate{"AScriptOfOneLineWithoutItsEnd", [] { return Text("#!/bin/sh"); }, true},
        Candidate{"AScriptWithCrLfLineEnds", [] { return Text("#!/bin/sh\r\nexit 3\r\n"); }, false},
        Candidate{"AScriptNamingNoInterpreter", [] { return Text("#!  \nexit 3\n"); }, false},
        Candidate{"AScriptWhoseInterpreterIsMissing", [] { return Text("#!/no/such/shell\nexit 3\n"); }, false},
        Candidate{"AScriptWhoseInterpreterIsAFolder", [] { return Text("#!/\nexit 3\n"); }, false},
        Candidate{"AScriptWhoseInterpreterIsNoFile", [] { return Text("#!/dev/null\nexit 3\n"); }, false},
        Candidate{"AProgramWhoseInterpreterIsMissing", [] { return ProgramWithInterpreter("/no/such/ld.so"); }, false},
        Candidate{"AnEmptyFile", [] { return std::string(); }, false},
        Candidate{"TextJunk", [] { return Text("Remote Vantry 11.5.301 release notes\n"); }, false},
        Candidate{"BinaryJunk",
                  [] { return std::string("\x7f\x45LF\x02\x01\x01", 7) + std::string(200, '\xff'); }, false},
        Candidate{"CutInHalf", [] { return RealProgram().substr(0, RealProgram().size() / 2); }, false},
        Candidate{"CutAfterItsHeader", [] { return RealProgram().substr(0, sizeof(ElfW(Ehdr))); }, false},
        Candidate{"ForAnotherMachine", ProgramForAnotherMachine, false},
        Candidate{"OfTheOtherByteOrder",
                  [] {
                      // Only the identification byte is flipped; the other header fields keep this
                      // machine's byte order, so the mark alone must lead to the refusal.
                      return PatchedProgram([](ElfW(Ehdr)& h) {
                          h.e_ident[EI_DATA] = h.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
                      });
                  },
                  false},
        Candidate{"OfTheOtherWordSize",
                  [] {
                      return PatchedProgram([](ElfW(Ehdr)& h) {
                          h.e_ident[EI_CLASS] = h.e_ident[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
                      });
                  },
                  false},
        Candidate{"AnObjectFile", [] { return PatchedProgram([](ElfW(Ehdr)& h) { h.e_type = ET_REL; }); }, false}),
    [](const ::testing::TestParamInfo<Candidate>& info) { return std::string(info.param.label); });

TEST(RunnableProgram, AFolderALinkAndNothingDoNotRun)
{
    ProgramFolder folder;
    ASSERT_EQ(mkdir(folder.P("Remote_Vantry").c_str(), 0755), 0);
    EXPECT_FALSE(folder.CanRun("Remote_Vantry"));
    // The link's target would run, so the refusal comes from the link itself.
    ASSERT_EQ(symlink("/bin/true", folder.P("link").c_str()), 0);
    EXPECT_FALSE(folder.CanRun("link"));
    EXPECT_FALSE(folder.CanRun("missing"));
}

namespace {
enum class Kind { Script, Program };

// A program or script that names "helper" as its interpreter, and what stands under that name.
struct Interpreted {
    const char* label;
    Kind kind;
    std::function<std::string()> helper;
    mode_t helperMode;
    bool runs;
};

std::string ShScript()
{
    return "#!/bin/sh\nexec \"$@\"\n";
}

// Reads the dynamic loader that a real program names, giving the tests a genuine loader to copy,
// cut or leave unmarked.
std::string RealLoader()
{
    std::ifstream in(InterpreterOf(RealProgram()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InterpreterTest : public ::testing::TestWithParam<Interpreted> {
protected:
    ProgramFolder m_folder;
};
}

// A name without a folder is looked for where the program is started, as the system does.
TEST_P(InterpreterTest, RunsOnlyWhenItsInterpreterRunsInTheWorkingFolder)
{
    m_folder.Write("helper", GetParam().helper(), GetParam().helperMode);
    m_folder.Write("program", GetParam().kind == Kind::Script ? "#!helper\n" : ProgramWithInterpreter("helper"), 0755);
    EXPECT_EQ(m_folder.CanRun("program"), GetParam().runs);
}

// The same shell script serves a script as interpreter but not a program: the kernel accepts only
// an ELF file as a program's loader. The mode 0644 cases show that the interpreter needs its own
// execute permission.
INSTANTIATE_TEST_SUITE_P(
    Interpreters, InterpreterTest,
    ::testing::Values(Interpreted{"AScriptRunByAScript", Kind::Script, ShScript, 0755, true},
                      Interpreted{"AScriptRunByAScriptNotMarkedRunnable", Kind::Script, ShScript, 0644, false},
                      Interpreted{"AScriptRunByJunk", Kind::Script, [] { return Text("junk\n"); }, 0755, false},
                      Interpreted{"AProgramLoadedByTheLoader", Kind::Program, RealLoader, 0755, true},
                      Interpreted{"AProgramLoadedByALoaderNotMarkedRunnable", Kind::Program, RealLoader, 0644, false},
                      Interpreted{"AProgramLoadedByAScript", Kind::Program, ShScript, 0755, false},
                      Interpreted{"AProgramLoadedByALoaderCutInHalf", Kind::Program,
                                  [] { return RealLoader().substr(0, RealLoader().size() / 2); }, 0755, false}),
    [](const ::testing::TestParamInfo<Interpreted>& info) { return std::string(info.param.label); });

namespace {
// Whether the system starts the file: posix_spawn reports a failed exec as its own error.
bool StartsHere(const std::string& path)
{
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // Reaps the child so that no zombie is left. Its exit status is ignored because only the start
    // counts.
    waitpid(pid, &status, 0);
    return true;
}
}

// The system reads 256 bytes of a script: a name going on past them is no name, even where the
// bytes read name a program.
TEST(RunnableProgram, AScriptWhoseInterpreterNameGoesOnPastWhatTheSystemReadsDoesNotRun)
{
    ProgramFolder folder;
    const std::string name = folder.P(std::string(300, 'x'));
    // "#!" and 253 bytes make 255, just inside the 256 bytes read. The link under this shortened
    // name gives a careless reading something runnable to find, so a yes would show that the cut
    // had gone unnoticed.
    const std::string nameAsRead = name.substr(0, 253);
    ASSERT_EQ(symlink("/bin/true", nameAsRead.c_str()), 0);
    folder.Write("program", "#!" + name, 0755);
    EXPECT_FALSE(StartsHere(folder.P("program")));
    EXPECT_FALSE(folder.CanRun("program"));
}

// Each script runs the one before it; the system follows such a chain only so far.
TEST(RunnableProgram, AChainOfScriptsRunsAsFarAsTheSystemFollowsIt)
{
    ProgramFolder folder;
    std::string interpreter = "/bin/true";
    for (int length = 1; length <= 8; ++length) {
        const std::string name = "script" + std::to_string(length);
        folder.Write(name, "#!" + interpreter + "\n", 0755);
        // The system is the measure here, so no chain limit is written into the test.
        EXPECT_EQ(folder.CanRun(name), StartsHere(folder.P(name))) << "a chain of " << length;
        // The full path is needed because StartsHere runs in the test's own working folder, where
        // "script1" would not be found.
        interpreter = folder.P(name);
    }
    // These two fix the ends of the range; without them the loop would also pass if both sides
    // gave one answer for every length.
    EXPECT_TRUE(folder.CanRun("script1"));
    EXPECT_FALSE(folder.CanRun("script8"));
}
