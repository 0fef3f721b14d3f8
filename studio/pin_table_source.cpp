/*
 * Reads a table's TOML text with toml++ and turns changes to it into byte-range edits, so that the
 * comments and spacing around them stay as written. Parse builds the line starts, the parsed tree
 * and the item list; Offset uses the line starts to turn toml++'s lines and columns into bytes,
 * and the edit makers build on it. Those makers change nothing themselves: they return edits
 * measured in the parsed text, which ApplyEdits works into a new string, while MapOffset carries
 * an old offset over. The result needs a fresh Parse, since positions found before belong to the
 * old text.
 */
#include "studio/pin_table_source.h"

#include "table/pin_table_text.h"

#include <algorithm>
#include <charconv>

namespace
{
// The object kinds' keys, as the loader reads them (the slingshots' first key among them).
constexpr const char *kObjectKeys[] = {"cylinders", "holes",    "triggers", "slingshots",
                                       "huinya",    "speeders", "kickers"};

bool Before(const toml::source_position &a, const toml::source_position &b)
{
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// The latest end of a node and everything in it.
toml::source_position LastEnd(const toml::node &node)
{
    // The node's own end is just the starting value; children are measured at every depth and the
    // furthest end wins.
    toml::source_position end = node.source().end;
    const auto later = [&](const toml::node &child) {
        const toml::source_position e = LastEnd(child);
        if (Before(end, e))
            end = e;
    };
    if (const toml::table *table = node.as_table())
        for (const auto &[key, value] : *table)
            later(value);
    else if (const toml::array *array = node.as_array())
        for (const toml::node &value : *array)
            later(value);
    return end;
}
bool IsBlankLine(const std::string &text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            return false;
    return true;
}

// The line of text that starts at begin: its end, after its line break.
size_t LineEnd(const std::string &text, size_t begin)
{
    const size_t lineBreak = text.find('\n', begin);
    return lineBreak == std::string::npos ? text.size() : lineBreak + 1;
}

// The lines a deleted block leaves: its own, and the blank line that parted it from the next (or, at the end
// of the file, from the one before), so the spacing around it stays.
void WidenDeletion(const std::string &text, size_t &begin, size_t &end)
{
    // begin is the start of a line, so begin - 1 is the break before it and the search from begin
    // - 2 finds where the previous line starts; below 2 the subtraction would wrap. In
    // "A\n\nB\n\nC\n", deleting B (3 to 5) also takes the blank line at 5 and leaves "A\n\nC\n";
    // deleting C (6 to 8) moves begin back to 5 and leaves "A\n\nB\n".
    const size_t previousBreak = begin < 2 ? std::string::npos : text.rfind('\n', begin - 2);
    const size_t previousStart = previousBreak == std::string::npos ? 0 : previousBreak + 1;
    const bool blankBefore = begin == 0 || IsBlankLine(text, previousStart, begin);
    if (end < text.size() && blankBefore && IsBlankLine(text, end, LineEnd(text, end)))
        end = LineEnd(text, end);
    else if (end == text.size() && begin > 0 && blankBefore)
        begin = previousStart;
}

// The values of the integer members of an array node.
std::vector<int32_t> Members(const toml::array *array)
{
    std::vector<int32_t> members;
    if (array != nullptr)
        for (const toml::node &node : *array)
            if (node.is_integer())
                members.push_back(static_cast<int32_t>(node.as_integer()->get()));
    return members;
}
} // namespace

// Works from the back of the text to the front, so a replacement never shifts the offsets still to
// be used. The ranges are measured in the original text and must not overlap. Where a deletion and
// an insertion share a Begin, the deletion has to come first in the list, as SetMembers gives
// them: the stable sort keeps that order, and the other way round the deletion would take the
// inserted text.
std::string ApplyEdits(const std::string &text, std::vector<TTextEdit> edits)
{
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TTextEdit &a, const TTextEdit &b) { return a.Begin > b.Begin; });
    std::string result = text;
    for (const TTextEdit &edit : edits)
        result.replace(edit.Begin, edit.End - edit.Begin, edit.Text);
    return result;
}

// Both the edits and the offset are in the old text. An edit that ends at or before the offset
// moves it by its change in length: offset 10 after {2, 5, "x"} becomes 8. An insertion exactly at
// the offset pushes it along, while an edit that ends beyond it leaves it alone. A shrinking edit
// wraps the unsigned difference, and the addition wraps it back.
size_t MapOffset(const std::vector<TTextEdit> &edits, size_t offset)
{
    size_t mapped = offset;
    for (const TTextEdit &edit : edits)
    {
        if (edit.Begin == edit.End ? edit.Begin <= offset : edit.End <= offset)
            mapped += edit.Text.size() - (edit.End - edit.Begin);
    }
    return mapped;
}

// Keeps a pointer to the caller's string, which must outlive the use of this source. The items'
// table pointers lead into Parsed and last until another Parse replaces it. After false the item
// list is empty and Root() must not be called.
bool TTableSource::Parse(const std::string &text)
{
    Text = &text;
    ItemList.clear();
    LineStarts = {0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            LineStarts.push_back(i + 1);
    // The loader's own guard for the letters toml++ cannot test (see pin_table_text.h): lines and columns
    // stay, so the places found are places in the text itself.
    const bool ascii =
        std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!ascii && (NonAsciiPlace(text).Line != 0 || ShieldedPlace(text).Line != 0))
        return false;
    if (text.size() > kMaxTableFileBytes)
        return false;
    Shielded = ascii ? std::string() : ShieldLetters(text);
    Parsed = std::make_unique<toml::parse_result>(toml::parse(ascii ? std::string_view(text) : Shielded));
    if (!*Parsed)
        return false;
    const toml::table &root = Parsed->table();
    const auto add = [&](TItemKind kind, const char *key, size_t entry, const toml::table &table) {
        ItemList.push_back({kind, key, entry, &table, Offset(table.source().begin)});
    };
    if (const toml::table *ball = root["ball"].as_table())
        add(TItemKind::Ball, "ball", 0, *ball);
    // Entries that are not tables are left out, so the indexes below count tables alone.
    const auto tables = [&](const char *key) {
        std::vector<const toml::table *> found;
        if (const toml::array *array = root[key].as_array())
            for (const toml::node &node : *array)
                if (const toml::table *table = node.as_table())
                    found.push_back(table);
        return found;
    };
    const std::vector<const toml::table *> flippers = tables("flippers");
    for (size_t i = 0; i < flippers.size() && i < 2; ++i)
        add(TItemKind::Flipper, "flippers", i, *flippers[i]);
    const std::vector<const toml::table *> walls = tables("walls");
    for (size_t i = 0; i < walls.size(); ++i)
        add(TItemKind::Wall, "walls", i, *walls[i]);
    // The loader lists the objects of all kinds in the order of the file.
    std::vector<std::pair<const char *, const toml::table *>> objects;
    for (const char *key : kObjectKeys)
        for (const toml::table *table : tables(key))
            objects.push_back({key, table});
    std::stable_sort(objects.begin(), objects.end(), [](const auto &a, const auto &b) {
        return Before(a.second->source().begin, b.second->source().begin);
    });
    // An object's entry is its rank among the objects of all kinds, not its place in its own
    // array: a hole written before the first cylinder gets 0 and that cylinder 1.
    for (size_t i = 0; i < objects.size(); ++i)
        add(TItemKind::Object, objects[i].first, i, *objects[i].second);
    std::stable_sort(ItemList.begin(), ItemList.end(),
                     [](const TSourceItem &a, const TSourceItem &b) { return a.Begin < b.Begin; });
    return true;
}

const toml::table &TTableSource::Root() const
{
    return Parsed->table();
}

// Matches the exact start of an item; an offset further inside its block gives null.
const TSourceItem *TTableSource::ItemAt(size_t begin) const
{
    for (const TSourceItem &item : ItemList)
        if (item.Begin == begin)
            return &item;
    return nullptr;
}

size_t TTableSource::Offset(const toml::source_position &position) const
{
    if (position.line == 0)
        return 0;
    if (position.line > LineStarts.size())
        return Text->size();
    size_t offset = LineStarts[position.line - 1];
    // Columns count letters: step over the continuation bytes of each.
    for (toml::source_index column = 1; column < position.column && offset < Text->size(); ++column)
    {
        ++offset;
        while (offset < Text->size() && (static_cast<unsigned char>((*Text)[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

TTextEdit TTableSource::Replace(const toml::node &node, std::string text) const
{
    return {Offset(node.source().begin), Offset(node.source().end), std::move(text)};
}

// Gives whole lines, from the header's line to the line where the last value ends, nested values
// included. Comments after that value on its line belong to the block; comment lines above the
// header do not. Inline tables, and tables that do not start at a bracket, have no block.
bool TTableSource::BlockLines(const toml::table &table, size_t &begin, size_t &end) const
{
    if (table.is_inline())
        return false;
    begin = Offset(table.source().begin);
    if (Text->compare(begin, 1, "[") != 0)
        return false;
    const size_t lineBreak = begin == 0 ? std::string::npos : Text->rfind('\n', begin - 1);
    begin = lineBreak == std::string::npos ? 0 : lineBreak + 1;
    // A header alone ends at its own line.
    toml::source_position last = table.source().begin;
    for (const auto &[key, value] : table)
    {
        const toml::source_position e = LastEnd(value);
        if (Before(last, e))
            last = e;
    }
    const size_t lastByte = Offset(last);
    // An end position lies one past the value, so the search starts on its last byte. For a bare
    // header at offset 20, lastByte - 1 would be the break of the line before and the block would
    // come out empty; the max with begin prevents that.
    const size_t lineEnd = Text->find('\n', std::max(begin, lastByte == 0 ? 0 : lastByte - 1));
    end = lineEnd == std::string::npos ? Text->size() : lineEnd + 1;
    return true;
}

// A key that is there has just its value replaced, so its spacing and comment stay; a missing one
// gets a new line at the end of the block, which an inline table cannot offer. The text goes in as
// it is, so strings must come already quoted.
std::optional<TTextEdit> TTableSource::SetKey(const toml::table &table, std::string_view key,
                                              std::string text) const
{
    if (const toml::node *node = table.get(key))
        return Replace(*node, std::move(text));
    size_t begin = 0, end = 0;
    if (!BlockLines(table, begin, end))
        return std::nullopt;
    std::string line = std::string(key) + " = " + text + LineBreak();
    // The last line of the file may have no line break of its own.
    if (end == Text->size() && end > 0 && (*Text)[end - 1] != '\n')
        line = LineBreak() + line;
    return TTextEdit{end, end, line};
}

std::optional<TTextEdit> TTableSource::DeleteBlock(const toml::table &table) const
{
    size_t begin = 0, end = 0;
    if (!BlockLines(table, begin, end))
        return std::nullopt;
    WidenDeletion(*Text, begin, end);
    return TTextEdit{begin, end, ""};
}

// Edits the list in place rather than rewriting it. For [1, 2, 3] with 2 and 4 wanted, "1, " goes
// from the front, ", 3" goes after the last kept member, and ", 4" is inserted at that same spot,
// giving [2, 4].
std::vector<TTextEdit> TTableSource::SetMembers(const toml::array &array,
                                                const std::vector<int32_t> &wanted) const
{
    const std::string &text = *Text;
    std::vector<TTextEdit> edits;
    std::vector<bool> keep;
    // Members that are not integers are always kept.
    for (const toml::node &node : array)
        keep.push_back(!node.is_integer() ||
                       std::find(wanted.begin(), wanted.end(), node.as_integer()->get()) != wanted.end());
    // Removed members go with the comma after them; those after the last kept one with the comma before.
    size_t lastKept = array.size();
    // array.size() stands for "none kept" from here on.
    for (size_t m = 0; m < array.size(); ++m)
        if (keep[m])
            lastKept = m;
    for (size_t m = 0; m < array.size(); ++m)
    {
        if (keep[m] || (lastKept != array.size() && m > lastKept))
            continue;
        const size_t begin = Offset(array.get(m)->source().begin);
        size_t end = Offset(array.get(m)->source().end);
        if (lastKept == array.size())
        {
            // None stays: the members between the brackets go.
            edits.push_back({begin, Offset(array.get(array.size() - 1)->source().end), ""});
            break;
        }
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
            ++end;
        if (end < text.size() && text[end] == ',')
            ++end;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
            ++end;
        edits.push_back({begin, end, ""});
    }
    if (lastKept != array.size() && lastKept + 1 < array.size())
        edits.push_back({Offset(array.get(lastKept)->source().end),
                         Offset(array.get(array.size() - 1)->source().end), ""});
    std::vector<int32_t> have = Members(&array);
    std::string added;
    for (int32_t index : wanted)
        if (std::find(have.begin(), have.end(), index) == have.end())
        {
            added += (added.empty() && lastKept == array.size() ? "" : ", ") + std::to_string(index);
            // Remembered so that an index repeated in wanted is added once.
            have.push_back(index);
        }
    if (!added.empty())
    {
        const size_t at = lastKept != array.size() ? Offset(array.get(lastKept)->source().end)
                                                   : Offset(array.source().begin) + 1;
        edits.push_back({at, at, added});
    }
    return edits;
}

// Follows the first line break of the text; a text without one gets "\n".
std::string TTableSource::LineBreak() const
{
    const size_t first = Text->find('\n');
    return first != std::string::npos && first > 0 && (*Text)[first - 1] == '\r' ? "\r\n" : "\n";
}

namespace
{
// The shortest form, as plain decimals where they are not much longer (0.0001 rather than 1e-04).
template <typename T> std::string ShortestText(T value)
{
    char fixed[400], general[64];
    // Adding zero turns -0 into 0, so no "-0" is written. Plain decimals may be up to two
    // characters longer: 0.00001 (7 against 5 for 1e-05) stays plain, 0.000001 (8 against 5)
    // becomes 1e-06. A plain form too long for its buffer falls back to the general one.
    const auto plain = std::to_chars(fixed, fixed + sizeof fixed, value + T(0), std::chars_format::fixed);
    const auto shortest = std::to_chars(general, general + sizeof general, value + T(0));
    if (plain.ec == std::errc() && plain.ptr - fixed <= shortest.ptr - general + 2)
        return std::string(fixed, plain.ptr);
    return std::string(general, shortest.ptr);
}
} // namespace

// Returns the text unchanged when it does not parse or has no string under "name". The replaced
// range includes the old quotes, so new ones are built here, with quotes and backslashes in the
// name escaped.
std::string WithTableName(const std::string &text, const std::string &name)
{
    TTableSource source;
    if (!source.Parse(text))
        return text;
    const toml::node *node = source.Root().get("name");
    if (node == nullptr || !node->is_string())
        return text;
    std::string quoted = "\"";
    for (const char c : name)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return ApplyEdits(text, {source.Replace(*node, quoted)});
}

// Formats as a float, not widened to double, so 0.1f gives 0.1 rather than 0.10000000149011612.
// Whole values carry no point: 2.0f gives 2.
std::string FloatText(float value)
{
    return ShortestText(value);
}

std::string DoubleText(double value)
{
    return ShortestText(value);
}
