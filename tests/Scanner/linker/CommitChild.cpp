// Commits every page of an Unprocessed supplier folder into an invoice folder, as COMMIT_LINKS
// does; the kill test stops it at random points.
//   commit_child <supplier folder> <invoice folder>

#include "store/DocumentStore.h"
#include "linker/LinkCommit.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string folder = argv[1];
    std::vector<std::string> pages;
    for (const std::string& name : ListPageFiles(folder))
        pages.push_back(folder + "/" + name);
    std::sort(pages.begin(), pages.end());
    std::puts("ready");
    std::fflush(stdout);
    const CommitOutcome outcome = CommitLinkedPages(pages, argv[2], true, false, std::time(nullptr));
    std::puts("done");
    return outcome.linked == static_cast<int>(pages.size()) ? 0 : 1;
}
