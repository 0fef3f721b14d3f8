// libFuzzer target for the table loader and the warnings of --check: the fuzzed bytes are read as a table
// file's text, as pinclimb-sim --table reads a file a user hands it. Every fault must come back as an error
// with a place and a message; a table without errors must hold only finite numbers, and its warnings come
// back as lines.
#include "table/pin_table_file.h"
#include "table/pin_table_warnings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace
{
void Check(bool condition, const char *what)
{
    if (!condition)
    {
        std::fprintf(stderr, "table_fuzz: %s\n", what);
        std::abort();
    }
}

bool Finite(const b2Vec2 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxTableFileBytes)
        return 0;
    const TTableLoad load = LoadTableText(std::string_view(reinterpret_cast<const char *>(data), size));
    for (const TTableError &error : load.Errors)
    {
        Check(!error.Message.empty(), "an error without a message");
        Check(error.Message.find('\n') == std::string::npos, "an error of more than one line");
        Check(error.Line >= 0 && error.Column >= 0, "an error at a negative place");
    }
    if (load.Errors.empty())
    {
        Check(Finite(load.Table.BallStart), "a valid table with a ball start that is not finite");
        for (const TWallDesc &wall : load.Table.Walls)
            Check(std::isfinite(wall.X) && std::isfinite(wall.Y) && std::isfinite(wall.Angle),
                  "a valid table with a wall that is not finite");
        // The warnings of --check read every valid table's geometry.
        for (const TTableError &warning :
             TableWarnings(load.Table, std::string_view(reinterpret_cast<const char *>(data), size)))
        {
            Check(!warning.Message.empty(), "a warning without a message");
            Check(warning.Message.find('\n') == std::string::npos, "a warning of more than one line");
        }
    }
    return 0;
}
