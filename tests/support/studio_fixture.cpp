/*
 * Supplies the studio tests with a small table's TOML text, a line diff and a table file opened in
 * a temporary folder. Both constructors put a file at Path, then Open reads its text into
 * Original, opens it in File and builds Table from File's text.
 */
#include "support/studio_fixture.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

std::string StudioTableHead(const std::string &name)
{
    return "format = 1\nname = \"" + name + "\"\n" + R"(
[bounds]
left = -20
right = 20
bottom = -30
top = 40

[lower]
top = 30
view = 0

[upper]
bottom = 25
view = -50

[ball]
x = 5
y = -23

[[flippers]]
x = 0
y = -23

[[flippers]]
x = 0
y = 35

[[walls]]
slot = 1
gate = true
x = 0
y = 26
angle = 0
hx = 19
hy = 0.5
)";
}

std::vector<std::string> TextLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final line break adds no empty line: "a\nb\n" gives a and b.
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::vector<std::string> ChangedLines(const std::string &before, const std::string &after)
{
    const std::vector<std::string> a = TextLines(before), b = TextLines(after);
    std::vector<std::string> changed;
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    // Stopping at size minus head keeps a line out of both runs: from "x" to "x\nx" the head is 1,
    // the tail 0 and the result "+x".
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    for (size_t i = head; i < a.size() - tail; ++i)
        changed.push_back("-" + a[i]);
    for (size_t i = head; i < b.size() - tail; ++i)
        changed.push_back("+" + b[i]);
    return changed;
}

size_t ItemOf(const TStudioTable &table, const std::string &key, size_t nth)
{
    // nth drops only on a matching key, as && skips the decrement otherwise.
    for (size_t i = 0; i < table.Items().size(); ++i)
        if (table.Items()[i].Key == key && nth-- == 0)
            return i;
    ADD_FAILURE() << "no " << key;
    return 0;
}

// Path is built from Folder, so Folder must stay declared before it.
TStudioFixture::TStudioFixture(const std::filesystem::path &copied) : Path(Folder.Path / copied.filename())
{
    std::filesystem::copy_file(copied, Path);
    Open();
}

TStudioFixture::TStudioFixture(const std::string &name, const std::string &text)
    : Path(Folder.Path / (name + ".toml"))
{
    WriteFileText(Path, text);
    Open();
}

void TStudioFixture::Open()
{
    Original = ReadWholeFile(Path);
    // A failed open doesn't stop here; Table is still built from File's text.
    EXPECT_TRUE(File.Open(Path.string())) << File.Message();
    Table = std::make_unique<TStudioTable>(File.Text());
}
