/*
 * Runs the real program once over a folder seeded with staged names and looks at what is left when
 * the main window shows. The process id inside each name decides its fate: what carries an ended
 * process's id goes, files and folders alike, while the file with this test's own id stays.
 */
#include "EndedProcess.h"
#include "VantryProcess.h"

#include <unistd.h>

// What an unpack killed half-way left behind goes at the next start; a live process's file stays.
TEST_F(VantryProcess, StagedFilesOfAKilledUnpackAreRemovedAtStartUp)
{
    WriteSoundFiles();
    const pid_t gone = EndedProcessId();
    ASSERT_GT(gone, 0);
    const std::string leftover = ".staged-" + std::to_string(gone) + "-0.part";
    const std::string live = ".staged-" + std::to_string(getpid()) + "-0.part";
    m_folder.MakeFolder("data");
    m_folder.WriteFile(leftover, "half a package");
    m_folder.WriteFile("data/" + leftover, "half an entry");
    m_folder.WriteFile(live, "being written");
    // Ends in .part but lacks the .staged- prefix, so the clean-up must pass it by.
    m_folder.WriteFile("data/kept.part", "not ours");
    const std::string folderLeftover = "data/.staged-" + std::to_string(gone) + "-1.dir";
    m_folder.MakeFolder(folderLeftover + "/new");
    m_folder.WriteFile(folderLeftover + "/new/x.dat", "half a new folder");
    Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    EXPECT_FALSE(m_folder.Exists(leftover));
    EXPECT_FALSE(m_folder.Exists("data/" + leftover));
    EXPECT_FALSE(m_folder.Exists(folderLeftover));
    EXPECT_TRUE(m_folder.Exists(live));
    EXPECT_TRUE(m_folder.Exists("data/kept.part"));
}
