/*
 * Runs sanitizer-built programs as child processes and judges leak checking by their exit status
 * and output. One test has sanitizer_child keep or let go of heap memory and expects a report only
 * for the game's own object; the other has three programs print their option values. Both go
 * through RunWithSanitizerOptions, which gives the child a folder of its own and exactly one
 * ASAN_OPTIONS entry. Outside a sanitizer build both are skipped.
 */
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro under -fsanitize=address. As a constant instead of an #if around the
// tests, it keeps them compiling in every build, where they then show up as skipped.
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

const fs::path kBinaryDir = PINCLIMB_BINARY_DIR;

// This process's environment with the sanitizer options replaced by options.
std::vector<std::string> EnvironmentWithSanitizerOptions(const std::string &options)
{
    std::vector<std::string> env;
    for (char **variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text = *variable;
        // rfind from position 0 can match only at the start, so this is a prefix test. Inherited
        // LSAN_OPTIONS go too: LeakSanitizer reads them, and they could change a result.
        if (text.rfind("ASAN_OPTIONS=", 0) != 0 && text.rfind("LSAN_OPTIONS=", 0) != 0)
            env.push_back(text);
    }
    env.push_back("ASAN_OPTIONS=" + options);
    return env;
}

struct TSanitizedRun
{
    std::optional<int> Status; // the exit status, or -signal; nothing when it did not end in time
    std::string Out;
    std::string Err;
};

TSanitizedRun RunWithSanitizerOptions(const std::vector<std::string> &args, const std::string &options)
{
    TTempFolder folder;
    TSanitizedRun run;
    {
        // The child object is gone at the end of this block, before its files are read; folder,
        // declared first, outlives it.
        TChild child(args, {.Folder = folder.Path(),
                            .Env = EnvironmentWithSanitizerOptions(options),
                            .Out = folder.Path() / "out.txt",
                            .Err = folder.Path() / "err.txt"});
        run.Status = child.Wait(std::chrono::seconds(120));
    }
    run.Out = ReadWholeFile(folder.Path() / "out.txt");
    run.Err = ReadWholeFile(folder.Path() / "err.txt");
    return run;
}

bool Has(const std::string &text, const std::string &piece)
{
    return text.find(piece) != std::string::npos;
}

TEST(SanitizerOptions, LeaksAreFoundPastALoadedLibrarysThreadLocalBlock)
{
    if (!kSanitizerBuild)
        GTEST_SKIP() << "LeakSanitizer runs in the sanitizer build only";
    // max_redzone=16 starts the library's thread-local block 16 bytes into a page. g++ 12's runtime, with
    // its interception of __tls_get_addr on, then records a range read from the allocator's chunk header
    // and LeakSanitizer dies scanning it at the exit ("Tracer caught signal 11"), in every case below.
    struct TCase
    {
        const char *Name;
        const char *Mode;
        bool Leaks;
    } cases[] = {
        {"a block kept only in the library's thread-local storage", "main", false},
        {"the same, by a thread still running at the exit", "thread", false},
        {"one of the game's objects let go of", "game-leak", true},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TSanitizedRun run =
            RunWithSanitizerOptions({(kBinaryDir / "sanitizer_child").string(),
                                     (kBinaryDir / "libthread_local_block.so").string(), c.Mode},
                                    "detect_leaks=1:max_redzone=16");

        ASSERT_TRUE(run.Status.has_value());
        EXPECT_FALSE(Has(run.Err, "LeakSanitizer has encountered a fatal error")) << run.Err;
        if (c.Leaks)
        {
            // A death by signal is also non-zero here, so the report's text below is what tells a
            // found leak from a crash.
            EXPECT_NE(*run.Status, 0) << run.Err;
            EXPECT_TRUE(Has(run.Err, "ERROR: LeakSanitizer: detected memory leaks")) << run.Err;
            // The allocation's stack must name the game's function, so an unrelated leak does not
            // pass for the expected one.
            EXPECT_TRUE(Has(run.Err, "CreateCylinder")) << run.Err;
        }
        else
        {
            EXPECT_EQ(*run.Status, 0) << run.Err;
            EXPECT_FALSE(Has(run.Err, "LeakSanitizer")) << run.Err;
        }
    }
}

TEST(SanitizerOptions, EveryProgramChecksLeaksWithoutInterceptingTheThreadLocalLookUp)
{
    if (!kSanitizerBuild)
        GTEST_SKIP() << "only the sanitizer build carries the options";
    // help=1 prints each option with its value at the start.
    for (const char *program : {"pinclimb", "pinclimb-sim", "sanitizer_child"})
    {
        SCOPED_TRACE(program);
        // help=1 is the only option given, so the values printed are those the program starts with
        // by itself.
        const TSanitizedRun run =
            RunWithSanitizerOptions({(kBinaryDir / program).string(), "--version"}, "help=1");

        // Only an end in time is asked for: sanitizer_child, given one argument instead of two,
        // prints its usage and returns 2.
        ASSERT_TRUE(run.Status.has_value());
        const std::string all = run.Out + run.Err;
        EXPECT_TRUE(
            Has(all, "intercept_tls_get_addr\n\t\t- Intercept __tls_get_addr. (Current Value: false)"))
            << all.substr(0, 2000);
        EXPECT_TRUE(Has(all, "detect_leaks\n\t\t- Enable memory leak detection. (Current Value: true)"))
            << all.substr(0, 2000);
    }
}
} // namespace
