// The folders are layers: each source file includes only headers of its own layer or the layers below it,
// and only engine/ includes SDL. The order is the one the README's Source map gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Lowest first. The studio, the tools, the benchmarks and the fuzz drivers stand above the game; the
// benchmarks and the fuzz drivers may use the tools.
const std::map<std::string, int> kLayers = {
    {"engine", 0}, {"presentation", 1}, {"physics", 2}, {"table", 3}, {"frame", 4},
    {"studio", 5}, {"tools", 5},        {"bench", 6},   {"fuzz", 6},
};

struct TInclude
{
    std::string File;
    int Line;
    std::string Target; // "folder/name.h" for ours, "<...>" for a library
};

std::vector<TInclude> IncludesOf(const fs::path &root, const std::string &folder)
{
    static const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::vector<TInclude> found;
    for (const auto &entry : fs::recursive_directory_iterator(root / folder))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream in(entry.path());
        std::string text;
        int line = 0;
        while (std::getline(in, text))
        {
            ++line;
            std::smatch match;
            if (!std::regex_search(text, match, include))
                continue;
            // A library header keeps its angle brackets, one of ours is "folder/name.h".
            std::string target = match[2].str();
            if (match[1] == "<")
                target.insert(target.begin(), '<');
            found.push_back({fs::relative(entry.path(), root).string(), line, target});
        }
    }
    return found;
}

TEST(Layers, EveryIncludeLooksDownAndOnlyTheEngineKnowsSdl)
{
    const fs::path root = PINCLIMB_SOURCE_DIR;
    int checked = 0;
    for (const auto &[folder, layer] : kLayers)
    {
        for (const TInclude &include : IncludesOf(root, folder))
        {
            SCOPED_TRACE(include.File + ":" + std::to_string(include.Line) + ": " + include.Target);
            ++checked;
            if (include.Target.front() == '<')
            {
                // The baseline programs of the benchmarks are plain SDL programs on purpose.
                const bool sdl = include.Target.rfind("<SDL", 0) == 0;
                const bool baseline = include.File.rfind("bench/baseline/", 0) == 0;
                EXPECT_FALSE(sdl && folder != "engine" && !baseline) << "SDL outside engine/";
                continue;
            }
            const std::string target = include.Target.substr(0, include.Target.find('/'));
            const auto targetLayer = kLayers.find(target);
            ASSERT_NE(targetLayer, kLayers.end()) << "an include outside the layers";
            EXPECT_LE(targetLayer->second, layer) << folder << " includes the layer above it, " << target;
            // The studio and the tools stand side by side: neither builds on the other.
            EXPECT_FALSE(targetLayer->second == layer && target != folder && layer == kLayers.at("studio"))
                << folder << " includes its neighbour " << target;
        }
    }
    EXPECT_GT(checked, 100);
}
} // namespace
