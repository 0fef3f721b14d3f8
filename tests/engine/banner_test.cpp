#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
const std::string kBanner = "\r\n\r\n<<< Based on eXgine >>>\r\n\r\n";

TEST(Banner, ExportedUnderTheBannerTextInTheDynamicSymbolTable)
{
    const std::string program = BuiltProgram("pinclimb");
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    const TCommandResult symbols = RunCommand("nm -D '" + program + "'");
    ASSERT_EQ(symbols.ExitStatus, 0);
    // A defined function ("T") whose name holds the carriage returns and line feeds themselves.
    EXPECT_NE(symbols.Out.find(" T " + kBanner), std::string::npos);
    // No second symbol spelled with backslash escapes.
    EXPECT_EQ(symbols.Out.find("\\r\\n"), std::string::npos);
}
} // namespace
