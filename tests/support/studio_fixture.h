#pragma once

#include "studio/pin_studio_file.h"
#include "studio/pin_studio_table.h"
#include "support/ini_test_folder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// What the studio's tests share: the frame of their small tables, the lines of a text and what changed
// between two, and a table file in a fresh folder opened in the studio's model.

// The text of a small table's frame called name, one blank line between its blocks: bounds -20 to 20 by -30
// to 40, the lower part up to 30, the upper from 25, the ball at (5, -23), the bats at (0, -23) and (0, 35)
// and the gate (wall slot 1) across the parts at y = 26. The tests add their walls and objects after it.
std::string StudioTableHead(const std::string &name);

// The lines of a text without their line breaks (a last line without one too).
std::vector<std::string> TextLines(const std::string &text);

// The lines between the common head and tail of two texts, the old as "-line", then the new as "+line".
std::vector<std::string> ChangedLines(const std::string &before, const std::string &after);

// The place in the model's items of the nth item whose key is key (a test failure when there is none).
size_t ItemOf(const TStudioTable &table, const std::string &key, size_t nth = 0);

// A table file in a fresh temporary folder (removed afterwards), opened in the studio: the file, its text as
// opened and the model of it.
struct TStudioFixture
{
    // A copy of a file, under the same name.
    explicit TStudioFixture(const std::filesystem::path &copied);
    // A file name.toml of this text.
    TStudioFixture(const std::string &name, const std::string &text);

    TIniTestFolder Folder;
    std::filesystem::path Path;
    std::string Original;
    TStudioFile File;
    std::unique_ptr<TStudioTable> Table;

  private:
    void Open();
};
