/*
 * Ends the process with a message when a check fails, and makes one scratch folder per process, on
 * first use.
 */
#include "fuzz/fuzz_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>

void FuzzCheck(bool condition, const char *what)
{
    if (!condition)
    {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
        std::abort();
    }
}

const std::string &FuzzScratchFolder()
{
    static const std::string folder = [] {
        const char *temp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        std::string pattern = std::string(temp != nullptr && temp[0] != '\0' ? temp : "/tmp") + "/pinclimb-" +
                              program_invocation_short_name + "-XXXXXX";
        // mkdtemp writes the name it chose over the X's in place, so pattern holds the real path
        // afterwards.
        FuzzCheck(mkdtemp(pattern.data()) != nullptr, "cannot create a temporary folder");
        return pattern + "/";
    }();
    return folder;
}
