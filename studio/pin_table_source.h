#pragma once

#include "table/pin_toml_reader.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A table file's text parsed for the places of its values, so that an edit is written into the text where
// the value stands and everything else of the file stays as it was written.

enum class TItemKind : uint8_t
{
    Ball,
    Flipper,
    Wall,
    Object
};

// One item of a table file: the ball's start, a flipper, a wall or an object, with its table in the parsed
// document. Entry is the flipper's number, or the item's place among the loader's walls or objects (both in
// the order of the file).
struct TSourceItem
{
    TItemKind Kind = TItemKind::Ball;
    std::string Key; // the file's key: "ball", "flippers", "walls", "cylinders", "slingshots", ...
    size_t Entry = 0;
    const toml::table *Table = nullptr;
    size_t Begin = 0; // the byte where the item's table begins (its header), which names it across edits
};

// A change of the text: the bytes from Begin to End replaced by Text.
struct TTextEdit
{
    size_t Begin = 0, End = 0;
    std::string Text;
};

// Applies edits that do not overlap, in any order.
std::string ApplyEdits(const std::string &text, std::vector<TTextEdit> edits);
// Where the byte at offset of the old text stands after the edits (an insertion at offset lands before it).
size_t MapOffset(const std::vector<TTextEdit> &edits, size_t offset);

class TTableSource
{
  public:
    // Parses text, which must outlive this; false when it is not a TOML document.
    bool Parse(const std::string &text);

    // The items in the order of the file.
    const std::vector<TSourceItem> &Items() const
    {
        return ItemList;
    }
    const toml::table &Root() const;
    // The item whose table begins at byte begin, or nullptr.
    const TSourceItem *ItemAt(size_t begin) const;

    // The byte offset of a parsed position (columns count letters, not bytes).
    size_t Offset(const toml::source_position &position) const;
    // An edit that writes text in place of the node's own text.
    TTextEdit Replace(const toml::node &node, std::string text) const;
    // The whole lines of a table written under its own header: from the header's line to the end of the line
    // of its last value. False for a table without a header (inline or implicit).
    bool BlockLines(const toml::table &table, size_t &begin, size_t &end) const;
    // An edit that sets key to text in an item's table: in place when the key is there, as a new line after
    // the table's last line otherwise. Empty when the table has no header to add a line under.
    std::optional<TTextEdit> SetKey(const toml::table &table, std::string_view key, std::string text) const;
    // An edit that removes a table written under its own header: its lines, and the blank line that parted it
    // from the next (or, at the end of the file, from the one before), so the spacing around it stays. Empty
    // for a table without a header.
    std::optional<TTextEdit> DeleteBlock(const toml::table &table) const;
    // The edits that make an array of integers hold wanted: members that go are cut out with their commas,
    // new ones are appended after the last that stays; the rest of the array stays as written.
    std::vector<TTextEdit> SetMembers(const toml::array &array, const std::vector<int32_t> &wanted) const;
    // The line break the file uses.
    std::string LineBreak() const;
    size_t TextSize() const
    {
        return Text->size();
    }

  private:
    const std::string *Text = nullptr;
    std::string Shielded;
    std::unique_ptr<toml::parse_result> Parsed;
    std::vector<size_t> LineStarts;
    std::vector<TSourceItem> ItemList;
};

// The text with its top-level `name` set to name, written where the value stands (a basic string); the text
// as it is when it is not a TOML document or has no string `name`.
std::string WithTableName(const std::string &text, const std::string &name);

// A number in its shortest form that reads back to the same value (std::to_chars), as TOML writes it: a
// float for the description's float fields, a double for its double ones; never "-0".
std::string FloatText(float value);
std::string DoubleText(double value);
