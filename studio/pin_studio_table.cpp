/*
 * Edits a table by changing its TOML text: a change is a list of text edits plus the values they
 * should give, and the edited text takes over only after it has been parsed and checked. The text,
 * its parsed source and the loaded table sit together in Current, so item numbers and references
 * hold only until Current is replaced. Edit methods fill a TChange through helpers such as
 * WriteNumber and InsertBlock and pass it to Commit, which carries the selection over and records
 * an undo step. Between BeginGesture and EndGesture Commit records none, so a drag becomes one
 * step.
 */
#include "studio/pin_studio_table.h"

#include "studio/pin_table_values.h"
#include "table/pin_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace
{
constexpr const char *kNotEditable = "the studio cannot edit this file: it is not a TOML document the loader "
                                     "lists in full (see its errors); fix it and reload it";

} // namespace

// Reads the same text twice: LoadTableText gives the values and errors, Source gives the place of
// the items in the text. Nothing of the current table changes here, which lets Commit try out a
// text and throw it away.
std::unique_ptr<TStudioTable::TParsed> TStudioTable::Parse(std::string text)
{
    auto parsed = std::make_unique<TParsed>();
    parsed->Text = std::move(text);
    parsed->Load = LoadTableText(parsed->Text);
    parsed->Editable = parsed->Source.Parse(parsed->Text);
    // Each item reads its own entry of the description: a file the loader does not list in full (over 100
    // objects) is not edited.
    size_t walls = 0, objects = 0;
    for (const TSourceItem &item : parsed->Source.Items())
    {
        // The comparison adds 0 or 1. The counts must agree with the loaded lists because
        // item.Entry is used elsewhere as an index into Table.Walls or Table.Objects without a
        // further check.
        walls += item.Kind == TItemKind::Wall;
        objects += item.Kind == TItemKind::Object;
    }
    if (walls != parsed->Load.Table.Walls.size() || objects != parsed->Load.Table.Objects.size())
        parsed->Editable = false;
    return parsed;
}

TStudioTable::TStudioTable(std::string text)
{
    Reset(std::move(text));
}

// Starts over with a text that counts as saved. History, selection and gesture go, since they
// belong to the former text; Replace is the way to swap the text and keep undo.
void TStudioTable::Reset(std::string text)
{
    Current = Parse(std::move(text));
    // Taken from Current, because text has been moved from by now.
    SavedText = Current->Text;
    SelectionValue.clear();
    UndoSteps.clear();
    RedoSteps.clear();
    GestureStart.reset();
}

// Swaps the whole text as one undoable step and leaves SavedText alone. It does not pass through
// Commit, so a text that cannot be edited is accepted too; Editable() then turns the edit methods
// away. An open gesture is dropped, and the step pushed holds the text as the drag had left it.
void TStudioTable::Replace(std::string text)
{
    if (text == Text())
        return;
    GestureStart.reset();
    PushUndo({Text(), SelectionValue});
    RedoSteps.clear();
    SetText(std::move(text), {});
    LastErrorValue.clear();
}

// Puts a text in place without recording history, so Replace, Undo and Redo push the old state
// before they call it. Selection numbers past the end of the new item list are dropped, as Items()
// is indexed by them unchecked.
void TStudioTable::SetText(std::string text, std::vector<size_t> selection)
{
    Current = Parse(std::move(text));
    SelectionValue.clear();
    for (size_t item : selection)
        if (item < Items().size())
            SelectionValue.push_back(item);
}

// The selection keeps the order of picking and holds no item twice. The order matters: a drag
// snaps the first item to the grid, and SelectNext goes on from the last one.
void TStudioTable::Select(size_t item, bool add)
{
    if (item >= Items().size())
        return;
    if (!add)
        SelectionValue.clear();
    if (std::find(SelectionValue.begin(), SelectionValue.end(), item) == SelectionValue.end())
        SelectionValue.push_back(item);
}

void TStudioTable::ClearSelection()
{
    SelectionValue.clear();
}

void TStudioTable::SelectNext()
{
    if (Items().empty())
        return;
    // Wraps round at the end: with 5 items and item 4 picked last, (4 + 1) % 5 gives 0. Items() is
    // not empty here, so the remainder is defined.
    const size_t next = SelectionValue.empty() ? 0 : (SelectionValue.back() + 1) % Items().size();
    SelectionValue = {next};
}

void TStudioTable::SelectPrevious()
{
    if (Items().empty())
        return;
    const size_t count = Items().size();
    // Adding count before taking 1 away keeps the unsigned sum from going below zero: with 5 items
    // and item 0 picked last, (0 + 5 - 1) % 5 gives 4.
    const size_t previous = SelectionValue.empty() ? count - 1 : (SelectionValue.back() + count - 1) % count;
    SelectionValue = {previous};
}

// Returns false so that an edit method can keep the message and fail in one statement. The message
// stays until another refusal, a successful Commit or a Replace.
bool TStudioTable::Refuse(std::string message)
{
    LastErrorValue = std::move(message);
    return false;
}

// Gives the selected items in their order of picking. With copyable set, only walls and objects
// remain, the two kinds that DeleteSelection and CopyItems work on.
std::vector<size_t> TStudioTable::Selected(bool copyable) const
{
    std::vector<size_t> items;
    for (size_t item : SelectionValue)
    {
        const TItemKind kind = Items()[item].Kind;
        if (!copyable || kind == TItemKind::Wall || kind == TItemKind::Object)
            items.push_back(item);
    }
    return items;
}

bool TStudioTable::WriteNumber(TChange &change, const TSourceItem &item, std::string_view key, double value)
{
    const std::optional<double> old = Field(Load().Table, item, key, -1);
    if (!old)
        return Refuse(item.Key + " has no number `" + std::string(key) + "`");
    if (!std::isfinite(value))
        return Refuse("`" + std::string(key) + "` must be a finite number");
    std::string text;
    double expected = value;
    if (IsIntegerKey(key))
    {
        // The limit of 1e9 is tested before the cast below, so the conversion stays in range and
        // the result also fits a 32-bit integer. 2.5 and 2e9 both get this refusal.
        if (value != std::floor(value) || std::abs(value) > 1e9)
            return Refuse("`" + std::string(key) + "` must be a whole number");
        text = std::to_string(static_cast<int64_t>(value));
    }
    else if (IsDoubleKey(item, key))
    {
        expected = Tidy(value);
        text = DoubleText(expected);
    }
    else
    {
        // The expected value is rounded to float first, because Commit compares exactly: 0.1 as a
        // double would never equal the float read back from the text.
        expected = static_cast<float>(value);
        text = FloatText(static_cast<float>(value));
    }
    // An unchanged value keeps the way it is written.
    if (*old == expected && item.Table->get(key) != nullptr)
        return true;
    // Reached also when the value is equal but the key is not in the text, as with a default: the
    // key is then written out.
    const std::optional<TTextEdit> edit = Current->Source.SetKey(*item.Table, key, text);
    if (!edit)
        return Refuse(item.Key + ": `" + std::string(key) + "` cannot be added to a table without a header");
    change.Edits.push_back(*edit);
    // The target is the item's offset in the text before the edit, and no value in its second part
    // means that the item already exists. Sub -1 marks a plain number, not a part of a list.
    change.Expects.push_back({{item.Begin, std::nullopt}, std::string(key), -1, expected});
    return true;
}

// Collects the edits for a slingshot's three corners. Where the file holds a plain list of three
// number pairs, only the numbers that differ are replaced, so the layout of the rest survives;
// otherwise the whole key is written anew.
bool TStudioTable::WriteCorners(TChange &change, const TSourceItem &item, const b2Vec2 corners[3])
{
    if (item.Kind != TItemKind::Object || Load().Table.Objects[item.Entry].Kind != KindHuinya)
        return Refuse("only a slingshot has corners");
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y))
            return Refuse("a corner must be a finite point");
    const toml::array *array = item.Table->get_as<toml::array>("corners");
    // Each test guards the next: the loop stops at the first corner that is not a pair of numbers,
    // so the dereferences further down meet only nodes of the expected form.
    bool inPlace = array != nullptr && array->size() == 3;
    for (size_t i = 0; inPlace && i < 3; ++i)
        inPlace = array->get(i)->is_array() && array->get(i)->as_array()->size() == 2 &&
                  array->get(i)->as_array()->get(0)->is_number() &&
                  array->get(i)->as_array()->get(1)->is_number();
    bool changed = false;
    for (int sub = 0; sub < 6; ++sub)
    {
        // Sub counts the six numbers in order: 0 is the x of corner 0, 1 its y, and 5 the y of
        // corner 2.
        const float value = sub % 2 == 0 ? corners[sub / 2].x : corners[sub / 2].y;
        // Expected for unchanged numbers too, so Commit also notices if an edit disturbs a corner
        // that should have stayed.
        change.Expects.push_back({{item.Begin, std::nullopt}, "corners", sub, value});
        if (*Field(Load().Table, item, "corners", sub) == value)
            continue;
        changed = true;
        if (inPlace)
            change.Edits.push_back(
                Current->Source.Replace(*array->get(sub / 2)->as_array()->get(sub % 2), FloatText(value)));
    }
    // One edit for the whole list, made after the loop. Doing it inside would rewrite the same key
    // once for each number that differs.
    if (changed && !inPlace)
    {
        const std::optional<TTextEdit> edit =
            Current->Source.SetKey(*item.Table, "corners", CornersText(corners));
        if (!edit)
            return Refuse(item.Key + ": `corners` cannot be added to a table without a header");
        change.Edits.push_back(*edit);
    }
    return true;
}

// Adds a move of the given items to the change. Items without both x and y are passed over, and as
// they are not added to change.Selected, they leave the selection once the move is committed.
bool TStudioTable::MoveItems(TChange &change, const std::vector<size_t> &items, b2Vec2 offset)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return Refuse("a move must be by a finite vector");
    for (size_t i : items)
    {
        const TSourceItem &item = Items()[i];
        const std::optional<double> x = Field(Load().Table, item, "x", -1);
        const std::optional<double> y = Field(Load().Table, item, "y", -1);
        if (!x || !y)
            continue;
        if (!WriteNumber(change, item, "x", Sum(static_cast<float>(*x), Decimal(offset.x))) ||
            !WriteNumber(change, item, "y", Sum(static_cast<float>(*y), Decimal(offset.y))))
            return false;
        // Added even if WriteNumber had nothing to write, as with a purely vertical move by x, so
        // the item stays selected.
        change.Selected.push_back({item.Begin, std::nullopt});
    }
    return true;
}

// Puts text at an offset, joining it to an insertion already waiting there, and returns where it
// starts inside the joined text. Two blocks for the same place thus keep their order: if the first
// has 40 bytes, the second gets 40 back.
size_t TStudioTable::Insert(TChange &change, size_t at, const std::string &text) const
{
    for (TTextEdit &edit : change.Edits)
        if (edit.Begin == at && edit.End == at)
        {
            const size_t within = edit.Text.size();
            edit.Text += text;
            return within;
        }
    change.Edits.push_back({at, at, text});
    return 0;
}

// Adds a new [[key]] block with the given values and returns a target by which Commit finds the
// new item. The values must already be written as TOML, since they are copied into the text as
// they are.
TStudioTable::TTarget TStudioTable::InsertBlock(
    TChange &change, const std::string &key,
    const std::vector<std::pair<std::string, std::string>> &values) const
{
    const TTableSource &source = Current->Source;
    const std::string &text = Current->Text;
    // After the last block of its kind (a new slingshot after the last one written under the old key too); a
    // first object after the last object, a first wall after the last wall, anything else at the end of the
    // file.
    const toml::table *after = nullptr;
    if (key != "walls" && key != "groups")
    {
        const toml::table *same = nullptr;
        for (const TSourceItem &item : Items())
            if (item.Key == key || (key == "slingshots" && item.Key == "huinya"))
                same = item.Table;
        const toml::table *lastObject = nullptr;
        for (const TSourceItem &item : Items())
            if (item.Kind == TItemKind::Object)
                lastObject = item.Table;
        after = same != nullptr ? same : lastObject;
    }
    else if (key == "walls")
    {
        for (const TSourceItem &item : Items())
            if (item.Kind == TItemKind::Wall)
                after = item.Table;
    }
    else if (const toml::array *groups = source.Root().get_as<toml::array>("groups"))
    {
        for (const toml::node &node : *groups)
            if (node.is_table())
                after = node.as_table();
    }
    // The end of the file is the fallback, when there is no block to follow or BlockLines cannot
    // give its lines.
    size_t at = text.size();
    size_t begin = 0, end = 0;
    if (after != nullptr && source.BlockLines(*after, begin, end))
        at = end;
    const std::string eol = source.LineBreak();
    // The block opens with a line break, which leaves an empty line before the header. If the
    // file's last line has no break, a second one is needed to end that line first: after "x = 1"
    // the block starts with two breaks and header is 2.
    std::string block = eol;
    if (at == text.size() && !text.empty() && text.back() != '\n')
        block += eol;
    const size_t header = block.size();
    block += "[[" + key + "]]" + eol;
    for (const auto &[name, value] : values)
        block += name + " = " + value + eol;
    const size_t within = Insert(change, at, block);
    // Commit compares the item count with this sum. A score group is not an item, so AddGroup sets
    // it back to 0.
    ++change.ItemDelta;
    return {at, within + header};
}

// Tries the change on a copy of the text and takes it over only if everything reads back as meant.
// Up to the last few statements the current table, selection and history are untouched, so a
// refusal at any check needs no undoing. An empty change is refused, so callers for whom nothing
// to write is a success return before calling this.
bool TStudioTable::Commit(TChange &change)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (change.Edits.empty())
        return Refuse("nothing to change");
    // Edits are given in offsets of the old text; next holds the result until all checks have
    // passed.
    std::unique_ptr<TParsed> next = Parse(ApplyEdits(Text(), change.Edits));
    if (!next->Editable)
        return Refuse("the edit would leave a file the studio cannot edit" +
                      (next->Load.Errors.empty() ? std::string() : ": " + next->Load.Errors[0].Message));
    const auto resolve = [&](const TTarget &target) -> const TSourceItem * {
        // Finds a target in the new text. For a new block the mapped offset is taken to lie behind
        // the inserted text, so the code goes back by its length and forward to the header: with
        // 40 bytes inserted at 100 and Within 1, 140 - 40 + 1 gives 101.
        size_t at = MapOffset(change.Edits, target.At);
        if (target.Within)
        {
            for (const TTextEdit &edit : change.Edits)
                if (edit.Begin == target.At && edit.End == target.At)
                    at = at - edit.Text.size() + *target.Within;
        }
        return next->Source.ItemAt(at);
    };
    // Checked before the values, because an edit that merges, splits or hides an item would make
    // the offsets below point at the wrong one.
    if (next->Source.Items().size() != Items().size() + change.ItemDelta)
        return Refuse("the edit read back with another number of items");
    for (const TExpect &expect : change.Expects)
    {
        // Null when no item is found at the target; this is then refused as a value that did not
        // read back.
        const TSourceItem *item = resolve(expect.Target);
        const std::optional<double> value =
            item == nullptr ? std::nullopt : Field(next->Load.Table, *item, expect.Key, expect.Sub);
        if (!value || *value != expect.Value)
        {
            // The loader's own message when it refused the value.
            for (const TTableError &error : next->Load.Errors)
                if (item != nullptr &&
                    std::find_if(Load().Errors.begin(), Load().Errors.end(), [&](const TTableError &old) {
                        return old.Message == error.Message;
                    }) == Load().Errors.end())
                    return Refuse(error.Message);
            return Refuse("`" + expect.Key + "` did not read back as " + DoubleText(expect.Value));
        }
    }
    // The whole lists are compared, order of members included, so a change to the groups that the
    // text edits could not express is refused here.
    if (change.Groups && next->Load.Table.Groups != *change.Groups)
        return Refuse("the score groups did not read back as edited");
    if (change.Frame)
    {
        if (change.Frame->first(next->Load.Table) != change.Frame->second)
        {
            // The loop returns on its first pass: it picks the loader's first error, and the
            // general message below serves when there is none.
            for (const TTableError &error : next->Load.Errors)
                return Refuse(error.Message);
            return Refuse("the table's frame did not read back as edited");
        }
    }
    // A value the checker refuses is refused here with its message: a fault on a line the edit wrote that
    // the table did not have before.
    std::set<std::string> oldFaults;
    // Faults are told apart by their message alone, since the line of an old fault may shift with
    // the edit. Faults the table already had do not block further edits.
    for (const TTableError &error : Load().Errors)
        oldFaults.insert(error.Message);
    // The lines of the new text that the edits wrote, counted from 1 to match the line given with
    // a loader error. Edits that only delete write no line.
    std::set<int> written;
    {
        std::vector<TTextEdit> edits = change.Edits;
        std::sort(edits.begin(), edits.end(),
                  [](const TTextEdit &a, const TTextEdit &b) { return a.Begin < b.Begin; });
        // How far the text has moved before the next edit, which is why the edits are sorted
        // first. Replacing 1 byte by 3 at offset 10 makes shift 2, so an edit made at 50 is looked
        // for at 52.
        long long shift = 0;
        for (const TTextEdit &edit : edits)
        {
            if (edit.Text.empty())
            {
                shift -= static_cast<long long>(edit.End - edit.Begin);
                continue;
            }
            const size_t begin = edit.Begin + shift;
            const size_t end = begin + edit.Text.size();
            const int first =
                1 + static_cast<int>(std::count(next->Text.begin(), next->Text.begin() + begin, '\n'));
            // An insertion of whole lines ends with the line break of its last line.
            const size_t lastByte = end > begin && next->Text[end - 1] == '\n' ? end - 1 : end;
            const int last = first + static_cast<int>(std::count(next->Text.begin() + begin,
                                                                 next->Text.begin() + lastByte, '\n'));
            for (int line = first; line <= last; ++line)
                written.insert(line);
            shift += static_cast<long long>(edit.Text.size()) - static_cast<long long>(edit.End - edit.Begin);
        }
    }
    for (const TTableError &error : next->Load.Errors)
        if ((change.NoNewFault || written.count(error.Line) != 0) && oldFaults.count(error.Message) == 0)
            return Refuse(error.Message);

    // Built from targets, not from the old item numbers, because added or deleted blocks change
    // the numbering. An item named by two targets is entered once.
    std::vector<size_t> selection;
    for (const TTarget &target : change.Selected)
        if (const TSourceItem *item = resolve(target))
        {
            // resolve returns a pointer into the new item list, so its distance from the start of
            // the list is the item's number.
            const size_t place = static_cast<size_t>(item - next->Source.Items().data());
            if (std::find(selection.begin(), selection.end(), place) == selection.end())
                selection.push_back(place);
        }
    // During a gesture no step is recorded; EndGesture makes one for the whole drag.
    if (!GestureStart)
    {
        // Must come before Current is replaced, since Text() and SelectionValue still have to give
        // the old state.
        PushUndo({Text(), SelectionValue});
        RedoSteps.clear();
    }
    Current = std::move(next);
    SelectionValue = std::move(selection);
    LastErrorValue.clear();
    return true;
}

// Moves the selection by an offset, all or nothing: if one coordinate cannot be written, no item
// moves.
bool TStudioTable::MoveBy(b2Vec2 offset)
{
    if (!Editable())
        return Refuse(kNotEditable);
    TChange change;
    if (SelectionValue.empty())
        return Refuse("nothing is selected");
    if (!MoveItems(change, SelectionValue, offset))
        return false;
    // A zero move succeeds without a Commit, so it leaves no undo step and writes out no
    // coordinates that the file leaves to their defaults.
    if (offset.x == 0 && offset.y == 0)
        return true;
    return Commit(change);
}

// Moves by whole grid steps from where the items stand, without snapping them: with a Grid of 0.5,
// three steps take x from 1.2 to 2.7.
bool TStudioTable::Nudge(int stepsX, int stepsY)
{
    return MoveBy(b2Vec2(static_cast<float>(stepsX * Grid), static_cast<float>(stepsY * Grid)));
}

// Turns each selected item that has a direction, changing its angle and not its position. Selected
// items without one are passed over, and the call is refused only if none could turn. An error on
// one item ends it before Commit, so no item is turned alone.
bool TStudioTable::RotateBy(double degrees)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (!std::isfinite(degrees))
        return Refuse("a turn must be by a finite angle");
    TChange change;
    bool turned = false;
    for (size_t i : SelectionValue)
    {
        const TSourceItem &item = Items()[i];
        if (item.Kind == TItemKind::Wall)
        {
            if (!WriteNumber(change, item, "angle",
                             WrapAngle(Sum(Load().Table.Walls[item.Entry].Angle, degrees))))
                return false;
        }
        else if (item.Kind == TItemKind::Object)
        {
            const TObjectDesc &o = Load().Table.Objects[item.Entry];
            // The description keeps the direction in Angle for all these kinds, but the file names
            // it differently per kind. Null marks an object kind without a direction.
            const char *key = o.Kind == KindHole                              ? "kick_angle"
                              : o.Kind == KindHuinya                          ? "strip_angle"
                              : o.Kind == KindSpeeder || o.Kind == KindKicker ? "angle"
                                                                              : nullptr;
            if (key == nullptr)
                continue;
            if (!WriteNumber(change, item, key, WrapAngle(o.Angle + degrees)))
                return false;
            if (o.Kind == KindHuinya)
            {
                // Box2D takes radians, so 90 degrees becomes about 1.5708. The corners turn about
                // the origin of their own coordinates, and a positive angle takes (1, 0) to (0,
                // 1).
                const b2Rot turn(static_cast<float>(degrees * b2_pi / 180));
                b2Vec2 corners[3];
                for (int c = 0; c < 3; ++c)
                {
                    // A turned corner to a ten-thousandth of a unit: cos 90° is not quite 0 in floats.
                    const b2Vec2 turned = b2Mul(turn, o.Corners[c]);
                    corners[c].Set(std::round(turned.x * 1e4f) / 1e4f, std::round(turned.y * 1e4f) / 1e4f);
                }
                if (!WriteCorners(change, item, corners))
                    return false;
            }
        }
        else
            continue;
        // Set even if the turn leaves the text as it is, as a zero turn does; that case is a
        // success and not a refusal.
        turned = true;
    }
    if (!turned)
        return Refuse("nothing selected turns: walls, holes, slingshots, kickers and speeders do");
    // The whole selection is kept, also the items that did not turn, so the next turn or move
    // works on the same items.
    for (size_t i : SelectionValue)
        change.Selected.push_back({Items()[i].Begin, std::nullopt});
    if (change.Edits.empty())
        return true;
    return Commit(change);
}

// Sets one number of one item. The item becomes the whole selection if a commit follows; a value
// that already stands in the file returns true and leaves the selection alone.
bool TStudioTable::SetNumber(size_t item, std::string_view key, double value)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (item >= Items().size())
        return Refuse("no such item");
    TChange change;
    if (!WriteNumber(change, Items()[item], key, value))
        return false;
    change.Selected.push_back({Items()[item].Begin, std::nullopt});
    if (change.Edits.empty())
        return true;
    return Commit(change);
}

// Sets a true or false key. Field gives flags as numbers, so 0 is false and anything else true,
// and Commit checks the new value as 1.0 or 0.0.
bool TStudioTable::SetFlag(size_t item, std::string_view key, bool value)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (item >= Items().size())
        return Refuse("no such item");
    const TSourceItem &source = Items()[item];
    const std::optional<double> old = Field(Load().Table, source, key, -1);
    // Field also answers for ordinary numbers, so the two flag names are tested as well; otherwise
    // a number such as x could be overwritten with true.
    if (!old || (key != "gate" && key != "bonus"))
        return Refuse(source.Key + " has no flag `" + std::string(key) + "`");
    // The flag counts as set only if the key is in the text: a default that happens to agree is
    // still written out.
    if ((*old != 0) == value && source.Table->get(key) != nullptr)
        return true;
    TChange change;
    const std::optional<TTextEdit> edit =
        Current->Source.SetKey(*source.Table, key, value ? "true" : "false");
    if (!edit)
        return Refuse(source.Key + ": `" + std::string(key) +
                      "` cannot be added to a table without a header");
    change.Edits.push_back(*edit);
    change.Expects.push_back({{source.Begin, std::nullopt}, std::string(key), -1, value ? 1.0 : 0.0});
    change.Selected.push_back({source.Begin, std::nullopt});
    return Commit(change);
}

// Sets both ends of the kicking edge in one change, so no state with only one new end is ever
// checked. The strip's angle stays as it is; MoveKickEdge is the one that turns it along.
bool TStudioTable::SetKickEdge(size_t item, int from, int to)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (item >= Items().size())
        return Refuse("no such item");
    const TSourceItem &source = Items()[item];
    TChange change;
    if (!WriteNumber(change, source, "kick_from", from) || !WriteNumber(change, source, "kick_to", to))
        return false;
    change.Selected.push_back({source.Begin, std::nullopt});
    if (change.Edits.empty())
        return true;
    return Commit(change);
}

// Sets a number of the table's own sections, which belong to no item. WriteNumber therefore does
// not fit, and the change carries a getter and the wanted value for Commit to compare.
bool TStudioTable::SetFrameNumber(std::string_view section, std::string_view key, double value)
{
    if (!Editable())
        return Refuse(kNotEditable);
    using TField = float (*)(const TTableDesc &);
    // Pairs each key of the file with the loaded value it sets. The names differ in places:
    // lower.top is read from Lower.Edge and upper.bottom from Upper.Edge.
    const struct
    {
        std::string_view Section, Key;
        TField Field;
    } fields[] = {
        {"bounds", "left", [](const TTableDesc &t) { return t.Left; }},
        {"bounds", "right", [](const TTableDesc &t) { return t.Right; }},
        {"bounds", "bottom", [](const TTableDesc &t) { return t.Bottom; }},
        {"bounds", "top", [](const TTableDesc &t) { return t.Top; }},
        {"lower", "top", [](const TTableDesc &t) { return t.Lower.Edge; }},
        {"lower", "view", [](const TTableDesc &t) { return t.Lower.View; }},
        {"upper", "bottom", [](const TTableDesc &t) { return t.Upper.Edge; }},
        {"upper", "view", [](const TTableDesc &t) { return t.Upper.View; }},
    };
    TField field = nullptr;
    for (const auto &f : fields)
        if (f.Section == section && f.Key == key)
            field = f.Field;
    if (field == nullptr)
        return Refuse("the table's frame has no number " + std::string(section) + "." + std::string(key));
    if (!std::isfinite(value))
        return Refuse("`" + std::string(key) + "` must be a finite number");
    const float wanted = static_cast<float>(value);
    // The section itself has to be in the file, as SetKey needs a table to put the key into.
    const toml::table *part = Current->Source.Root().get_as<toml::table>(section);
    if (part == nullptr)
        return Refuse("the file has no [" + std::string(section) + "]");
    if (field(Load().Table) == wanted && part->get(key) != nullptr)
        return true;
    const std::optional<TTextEdit> edit = Current->Source.SetKey(*part, key, FloatText(wanted));
    if (!edit)
        return Refuse(std::string(section) + ": `" + std::string(key) +
                      "` cannot be added to a table without a header");
    TChange change;
    change.Edits.push_back(*edit);
    change.Frame = {field, wanted};
    // A new boundary can put items at fault on lines far from the edited one, so any fault the
    // table did not have before refuses the change, wherever it is.
    change.NoNewFault = true;
    for (size_t i : SelectionValue)
        change.Selected.push_back({Items()[i].Begin, std::nullopt});
    return Commit(change);
}

bool TStudioTable::SetCorner(size_t item, int corner, b2Vec2 at)
{
    return ChangeCorner(item, corner, at, false);
}

bool TStudioTable::MoveCorner(size_t item, int corner, b2Vec2 at)
{
    return ChangeCorner(item, corner, at, true);
}

// Moves one corner and passes all three to WriteCorners, which writes only the numbers that
// differ. With turnStrip set, a strip that lay along the kicking edge is turned to stay along it.
bool TStudioTable::ChangeCorner(size_t item, int corner, b2Vec2 at, bool turnStrip)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (item >= Items().size() || corner < 0 || corner > 2)
        return Refuse("no such corner");
    const TSourceItem &source = Items()[item];
    if (source.Kind != TItemKind::Object || Load().Table.Objects[source.Entry].Kind != KindHuinya)
        return Refuse("only a slingshot has corners");
    const TObjectDesc &o = Load().Table.Objects[source.Entry];
    b2Vec2 corners[3] = {o.Corners[0], o.Corners[1], o.Corners[2]};
    corners[corner] = at;
    TChange change;
    if (!WriteCorners(change, source, corners))
        return false;
    // A corner dropped where it was ends here, before the strip is looked at, so its angle is not
    // rewritten for nothing.
    if (change.Edits.empty())
        return true;
    // StripLiesAlong is asked of the slingshot as it was before the move: a strip that was set at
    // another angle keeps it. Only the two ends of the kicking edge matter, as the third corner
    // does not change that edge's direction.
    if (turnStrip && (corner == o.KickFrom || corner == o.KickTo) && StripLiesAlong(o) &&
        !WriteNumber(change, source, "strip_angle", StripAngleAlong(corners, o.KickFrom, o.KickTo, o.Angle)))
        return false;
    change.Selected.push_back({source.Begin, std::nullopt});
    return Commit(change);
}

// Makes another side of the slingshot the kicking edge and turns the strip to it in the same
// change, so one undo takes back both.
bool TStudioTable::MoveKickEdge(size_t item, int from, int to)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (item >= Items().size() || from < 0 || from > 2 || to < 0 || to > 2)
        return Refuse("no such corner");
    if (from == to)
        return Refuse("a kicking edge runs between two different corners");
    const TSourceItem &source = Items()[item];
    if (source.Kind != TItemKind::Object || Load().Table.Objects[source.Entry].Kind != KindHuinya)
        return Refuse("only a slingshot has a kicking edge");
    const TObjectDesc &o = Load().Table.Objects[source.Entry];
    TChange change;
    if (!WriteNumber(change, source, "kick_from", from) || !WriteNumber(change, source, "kick_to", to))
        return false;
    // The strip along the new edge in its own direction, as the checker's warning says to write it.
    const b2Vec2 edge = o.Corners[to] - o.Corners[from];
    // The direction of the edge from its first to its second corner in degrees: from (0, 0) to (1,
    // 1) it is 45. ChangeCorner passes the strip's old angle in this place, but a new edge has
    // nothing to do with the old strip, so its own direction is used.
    const double near = std::atan2(edge.y, edge.x) * 180 / M_PI;
    if (!WriteNumber(change, source, "strip_angle", StripAngleAlong(o.Corners, from, to, near)))
        return false;
    change.Selected.push_back({source.Begin, std::nullopt});
    if (change.Edits.empty())
        return true;
    return Commit(change);
}

namespace
{
// The smallest number from 0 to count - 1 that used does not hold; -1 when all are taken.
int32_t Fresh(const std::set<int32_t> &used, int32_t count)
{
    // Gaps are filled first: with 0, 1 and 3 taken, the result is 2.
    for (int32_t n = 0; n < count; ++n)
        if (used.count(n) == 0)
            return n;
    return -1;
}

} // namespace

// Writes a new item with default values at the given place and selects it alone. Walls are
// numbered by slot and objects by index, each from its own set, so a wall and an object may have
// the same number.
bool TStudioTable::Add(TAddKind kind, b2Vec2 at)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (!std::isfinite(at.x) || !std::isfinite(at.y))
        return Refuse("a new item needs a finite place");
    const TTableDesc &table = Load().Table;
    TChange change;
    TValues values;
    std::string key = "walls";
    TObjectDesc o;
    if (kind == TAddKind::Wall)
    {
        std::set<int32_t> slots;
        for (const TWallDesc &w : table.Walls)
            slots.insert(w.Slot);
        // The lowest free slot, or -1 when the numbers are used up. The number of walls is tested
        // as well, because walls that share a slot would leave a number free although the table is
        // full.
        const int32_t slot = Fresh(slots, kMaxWalls);
        if (slot < 0 || table.Walls.size() >= static_cast<size_t>(kMaxWalls))
            return Refuse("a table holds at most " + std::to_string(kMaxWalls) + " walls");
        values = WallValues(NewWall(slot, at));
    }
    else
    {
        std::set<int32_t> indices;
        for (const TObjectDesc &o : table.Objects)
            indices.insert(o.Index);
        const int32_t index = Fresh(indices, kMapObjectSlots);
        if (index < 0 || table.Objects.size() >= static_cast<size_t>(kMapObjectSlots))
            return Refuse("a table holds at most " + std::to_string(kMapObjectSlots) + " objects");
        // In the order of TAddKind, after the wall.
        const uint8_t kinds[] = {KindCylinder, KindHole, KindTrigger, KindHuinya, KindKicker, KindSpeeder};
        o = NewObject(kinds[static_cast<int>(kind) - static_cast<int>(TAddKind::Cylinder)], index, at);
        values = ObjectValues(o);
        key = ObjectKey(o.Kind);
    }
    // InsertBlock gives the target of the new block, which Commit turns into the new item's
    // number.
    change.Selected.push_back(InsertBlock(change, key, values));
    return Commit(change);
}

// Deletes the selected walls and objects in one change; other selected items are passed over. No
// target is added to change.Selected, so nothing is selected afterwards.
bool TStudioTable::DeleteSelection()
{
    if (!Editable())
        return Refuse(kNotEditable);
    const std::vector<size_t> items = Selected(true);
    if (items.empty())
        return Refuse(SelectionValue.empty() ? "nothing is selected"
                                             : "the ball's start and the flippers cannot be deleted");
    TChange change;
    // The indices of the deleted objects. Score groups name their members by index, so these have
    // to leave the groups too.
    std::set<int32_t> gone;
    for (size_t i : items)
    {
        const TSourceItem &item = Items()[i];
        const std::optional<TTextEdit> edit = Current->Source.DeleteBlock(*item.Table);
        if (!edit)
            return Refuse(item.Key + ": a table without a header cannot be deleted here");
        change.Edits.push_back(*edit);
        --change.ItemDelta;
        if (item.Kind == TItemKind::Object)
            gone.insert(Load().Table.Objects[item.Entry].Index);
    }
    // A copy to work on: deleting object 3 turns a group of 1, 3, 5 into 1, 5. A group that loses
    // its last member stays as an empty one.
    std::vector<std::vector<int32_t>> groups = Load().Table.Groups;
    for (std::vector<int32_t> &members : groups)
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&](int32_t index) { return gone.count(index) != 0; }),
                      members.end());
    // Only when a group has changed, so that deleting walls, for example, leaves the text of the
    // groups alone.
    if (groups != Load().Table.Groups)
        EditGroups(change, groups);
    return Commit(change);
}

// Copies the selected walls and objects, either one grid step aside or mirrored about the table's
// middle, and selects the copies. Commit is called once for all of them, so running out of numbers
// on one item means that no copy is made.
bool TStudioTable::CopyItems(bool mirror)
{
    if (!Editable())
        return Refuse(kNotEditable);
    const std::vector<size_t> items = Selected(true);
    if (items.empty())
        return Refuse(SelectionValue.empty() ? "nothing is selected"
                                             : "the ball's start and the flippers cannot be copied");
    const TTableDesc &table = Load().Table;
    const float centre = (table.Left + table.Right) / 2;
    std::set<int32_t> slots, indices;
    // Numbers given to copies are added to these sets as the loop goes on; otherwise two copies
    // made in one call would get the same one.
    for (const TWallDesc &w : table.Walls)
        slots.insert(w.Slot);
    for (const TObjectDesc &o : table.Objects)
        indices.insert(o.Index);
    TChange change;
    std::vector<std::vector<int32_t>> groups = table.Groups;
    for (size_t i : items)
    {
        const TSourceItem &item = Items()[i];
        if (item.Kind == TItemKind::Wall)
        {
            TWallDesc w = table.Walls[item.Entry];
            w.Slot = Fresh(slots, kMaxWalls);
            if (w.Slot < 0 || slots.size() >= static_cast<size_t>(kMaxWalls))
                return Refuse("a table holds at most " + std::to_string(kMaxWalls) + " walls");
            slots.insert(w.Slot);
            // The copy of the gate is a plain wall: a table has one gate.
            w.Gate = false;
            if (mirror)
            {
                // Mirrors x about the centre, as 2 * centre - x: between 0 and 10 the centre is 5,
                // and a wall at 2 gets its copy at 8.
                w.X = Sum(-w.X, 2 * Decimal(centre));
                // Adding 0.0f turns the -0 that comes from negating a zero angle into a plain 0,
                // so the file does not show a negative zero.
                w.Angle = -w.Angle + 0.0f;
            }
            else
            {
                // One step to the right and one to lower y, so the copy does not lie exactly on
                // its original.
                w.X = Sum(w.X, Grid);
                w.Y = Sum(w.Y, -Grid);
            }
            change.Selected.push_back(InsertBlock(change, "walls", WallValues(w)));
            continue;
        }
        TObjectDesc o = table.Objects[item.Entry];
        // Kept before the copy gets its own index, since the groups are searched by the
        // original's.
        const int32_t original = o.Index;
        o.Index = Fresh(indices, kMapObjectSlots);
        if (o.Index < 0 || indices.size() >= static_cast<size_t>(kMapObjectSlots))
            return Refuse("a table holds at most " + std::to_string(kMapObjectSlots) + " objects");
        indices.insert(o.Index);
        if (mirror)
            o = MirroredObject(o, centre);
        else
        {
            o.X = Sum(o.X, Grid);
            o.Y = Sum(o.Y, -Grid);
        }
        change.Selected.push_back(InsertBlock(change, ObjectKey(o.Kind), ObjectValues(o)));
        // The copy scores as the original does.
        for (std::vector<int32_t> &members : groups)
            if (std::find(members.begin(), members.end(), original) != members.end())
                members.push_back(o.Index);
    }
    if (groups != table.Groups)
        EditGroups(change, groups);
    return Commit(change);
}

bool TStudioTable::DuplicateSelection()
{
    return CopyItems(false);
}

bool TStudioTable::MirrorSelection()
{
    return CopyItems(true);
}

// Adds the edits that bring the file's member lists to the given ones and records those lists for
// Commit to compare. A group's place in the file must match its place in the loaded list. An entry
// without a members list gets no edit, and Commit's comparison then decides.
void TStudioTable::EditGroups(TChange &change, const std::vector<std::vector<int32_t>> &groups) const
{
    const toml::array *tables = Current->Source.Root().get_as<toml::array>("groups");
    for (size_t g = 0; tables != nullptr && g < groups.size() && g < tables->size(); ++g)
    {
        const toml::table *group = tables->get(g)->as_table();
        if (const toml::array *array = group != nullptr ? group->get_as<toml::array>("members") : nullptr)
            for (TTextEdit &edit : Current->Source.SetMembers(*array, groups[g]))
                change.Edits.push_back(std::move(edit));
    }
    change.Groups = groups;
}

// Adds a score group at the end of the groups and keeps the selection. The members are written in
// the order given, for example as [1, 4].
bool TStudioTable::AddGroup(const std::vector<int32_t> &members)
{
    if (!Editable())
        return Refuse(kNotEditable);
    // As the loader says it of the file.
    if (Load().Table.Groups.size() >= static_cast<size_t>(kMaxGroups))
        return Refuse("`groups` has " + std::to_string(Load().Table.Groups.size() + 1) +
                      " entries; at most " + std::to_string(kMaxGroups) + " are accepted");
    std::string list = "[";
    for (size_t i = 0; i < members.size(); ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(members[i]);
    TChange change;
    InsertBlock(change, "groups", {{"members", list + "]"}});
    // InsertBlock has counted the block as a new item, but groups are not in Items(), so the count
    // Commit expects must not grow.
    change.ItemDelta = 0;
    std::vector<std::vector<int32_t>> groups = Load().Table.Groups;
    groups.push_back(members);
    change.Groups = groups;
    // The target that InsertBlock returned is not used for the same reason: it leads to no item.
    // The present selection is carried over in its place.
    change.Selected = {};
    for (size_t i : SelectionValue)
        change.Selected.push_back({Items()[i].Begin, std::nullopt});
    return Commit(change);
}

// Deletes a score group but none of the objects in it. Later groups move down by one, so after
// group 1 is deleted the former group 2 is group 1, and a group number held elsewhere has to
// follow.
bool TStudioTable::DeleteGroup(size_t group)
{
    if (!Editable())
        return Refuse(kNotEditable);
    const toml::array *tables = Current->Source.Root().get_as<toml::array>("groups");
    if (tables == nullptr || group >= tables->size() || !tables->get(group)->is_table())
        return Refuse("no such score group");
    const std::optional<TTextEdit> edit = Current->Source.DeleteBlock(*tables->get(group)->as_table());
    if (!edit)
        return Refuse("a score group without a header cannot be deleted here");
    TChange change;
    change.Edits.push_back(*edit);
    std::vector<std::vector<int32_t>> groups = Load().Table.Groups;
    if (group < groups.size())
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(group));
    change.Groups = groups;
    for (size_t i : SelectionValue)
        change.Selected.push_back({Items()[i].Begin, std::nullopt});
    return Commit(change);
}

// Puts an object index into a group or takes it out. Asking for what is already so returns true
// without an edit or an undo step.
bool TStudioTable::SetGroupMember(size_t group, int32_t index, bool member)
{
    if (!Editable())
        return Refuse(kNotEditable);
    std::vector<std::vector<int32_t>> groups = Load().Table.Groups;
    if (group >= groups.size())
        return Refuse("no such score group");
    // The object has to exist only for adding, so an index left in a group without its object can
    // still be taken out.
    const bool exists = std::any_of(Load().Table.Objects.begin(), Load().Table.Objects.end(),
                                    [&](const TObjectDesc &o) { return o.Index == index; });
    if (member && !exists)
        return Refuse("no object has index " + std::to_string(index));
    std::vector<int32_t> &members = groups[group];
    const bool has = std::find(members.begin(), members.end(), index) != members.end();
    // Taking out removes each occurrence of the index, not just the first, since remove closes the
    // gaps and erase cuts off what is left at the end.
    if (has == member)
        return true;
    if (member)
        members.push_back(index);
    else
        members.erase(std::remove(members.begin(), members.end(), index), members.end());
    TChange change;
    EditGroups(change, groups);
    for (size_t i : SelectionValue)
        change.Selected.push_back({Items()[i].Begin, std::nullopt});
    return Commit(change);
}

// The index by which groups name an object, which is not its place in Items(). Items that are not
// objects have none.
std::optional<int32_t> TStudioTable::ObjectIndex(size_t item) const
{
    if (item >= Items().size() || Items()[item].Kind != TItemKind::Object)
        return std::nullopt;
    const std::optional<double> index = Field(Load().Table, Items()[item], "index", -1);
    if (!index)
        return std::nullopt;
    return static_cast<int32_t>(*index);
}

// Turns an item's membership in a group round, working from its place in Items(). The checks on
// whether the file may be edited and the change itself are left to SetGroupMember.
bool TStudioTable::ToggleGroupMember(size_t group, size_t item)
{
    if (group >= Load().Table.Groups.size())
        return Refuse("no such score group");
    if (item >= Items().size())
        return Refuse("no such item");
    const std::optional<int32_t> index = ObjectIndex(item);
    if (!index)
    {
        // The loader's words for a member that is not an object.
        std::string kind = Items()[item].Key;
        // Keys are plural, so "walls" becomes "wall" for the message. The length test keeps a name
        // of a single letter from being emptied.
        if (kind.size() > 1 && kind.back() == 's')
            kind.pop_back();
        return Refuse("groups[" + std::to_string(group) + "]: a " + kind +
                      " has no `index`; members name the `index` of cylinders, holes, triggers, slingshots, "
                      "speeders or kickers");
    }
    const std::vector<int32_t> &members = Load().Table.Groups[group];
    const bool member = std::find(members.begin(), members.end(), *index) != members.end();
    return SetGroupMember(group, *index, !member);
}

// Finds the items of a group in the order of Items(), not in that of the member list. A member
// index that no object has adds nothing.
std::vector<size_t> TStudioTable::GroupMemberItems(size_t group) const
{
    std::vector<size_t> found;
    if (group >= Load().Table.Groups.size())
        return found;
    const std::vector<int32_t> &members = Load().Table.Groups[group];
    for (size_t item = 0; item < Items().size(); ++item)
        if (const std::optional<int32_t> index = ObjectIndex(item))
            if (std::find(members.begin(), members.end(), *index) != members.end())
                found.push_back(item);
    return found;
}

// Keeps the text and selection a drag starts from. While this is set, Commit records no steps, and
// Undo and Redo do nothing, so EndGesture must follow.
void TStudioTable::BeginGesture()
{
    GestureStart = TStep{Text(), SelectionValue};
}

// Moves the selection as it was when the gesture began; offset is the whole way from there, not
// from the last call. Starting from the kept text each time keeps rounding from adding up over a
// long drag.
bool TStudioTable::MoveFromGestureStart(b2Vec2 offset, bool free)
{
    if (!Editable())
        return Refuse(kNotEditable);
    if (!GestureStart)
        return Refuse("no gesture has begun");
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return Refuse("a move must be by a finite vector");
    // The state the previous call of the drag left, to go back to when the new place is refused.
    TStep now{Text(), SelectionValue};
    SetText(GestureStart->Text, GestureStart->Selection);
    if (!free && Grid > 0 && !SelectionValue.empty())
    {
        // The first selected item lands on the grid; the others keep their places beside it.
        const TSourceItem &first = Items()[SelectionValue.front()];
        const std::optional<double> x = Field(Load().Table, first, "x", -1);
        const std::optional<double> y = Field(Load().Table, first, "y", -1);
        if (x && y)
        {
            // The offset is bent so that the first item lands on the grid. With a Grid of 0.5, an
            // item at 1.2 and an offset of 0.4, 1.6 / 0.5 = 3.2 rounds to 3, which is 1.5, so the
            // offset becomes 0.3 for all items.
            const double fromX = Decimal(static_cast<float>(*x)), fromY = Decimal(static_cast<float>(*y));
            offset.x = static_cast<float>(Tidy(std::round((fromX + offset.x) / Grid) * Grid - fromX));
            offset.y = static_cast<float>(Tidy(std::round((fromY + offset.y) / Grid) * Grid - fromY));
        }
    }
    TChange change;
    if (SelectionValue.empty())
        return Refuse("nothing is selected");
    // With no edits the table stays at its starting text, which is right for a drag that has come
    // back to its start; Commit would refuse an empty change.
    const bool moved = MoveItems(change, SelectionValue, offset) && (change.Edits.empty() || Commit(change));
    if (!moved)
        SetText(now.Text, now.Selection);
    return moved;
}

// Turns all moves of the drag into one undo step holding the state before it. If the text is the
// same as at the start, no step is added and the redo steps survive.
void TStudioTable::EndGesture()
{
    if (GestureStart && GestureStart->Text != Text())
    {
        PushUndo(std::move(*GestureStart));
        RedoSteps.clear();
    }
    // Reset in either case, since Commit, Undo and Redo take a set GestureStart to mean that a
    // drag is still going on.
    GestureStart.reset();
}

// Adds a step holding the state before an edit and trims the history. Redo steps are left alone,
// because Redo calls this too; the callers that make a new edit clear them themselves.
void TStudioTable::PushUndo(TStep step)
{
    UndoSteps.push_back(std::move(step));
    // The oldest steps go once the history holds more text than kMaxHistoryBytes.
    size_t bytes = 0;
    for (const TStep &kept : UndoSteps)
        bytes += kept.Text.size();
    size_t drop = 0;
    // The newest step is kept even if it alone is over the limit. With a limit of 100 and steps of
    // 60, 50 and 30 bytes, only the first is dropped, which leaves 80.
    while (drop + 1 < UndoSteps.size() && bytes > kMaxHistoryBytes)
        bytes -= UndoSteps[drop++].Text.size();
    UndoSteps.erase(UndoSteps.begin(), UndoSteps.begin() + static_cast<std::ptrdiff_t>(drop));
}

bool TStudioTable::CanUndo() const
{
    return !UndoSteps.empty();
}

bool TStudioTable::CanRedo() const
{
    return !RedoSteps.empty();
}

// Goes back one step, putting the present state on the redo list first. It does nothing during a
// gesture, whose kept start would no longer fit the text.
bool TStudioTable::Undo()
{
    if (UndoSteps.empty() || GestureStart)
        return false;
    RedoSteps.push_back({Text(), SelectionValue});
    TStep step = std::move(UndoSteps.back());
    UndoSteps.pop_back();
    // The step's text is parsed anew, as steps hold only text and selection. SavedText is not
    // touched, so it still holds the text last counted as saved.
    SetText(std::move(step.Text), std::move(step.Selection));
    return true;
}

// The reverse of Undo: the present state goes back to the undo list and the latest undone one is
// put in place. The remaining redo steps stay, so it can be called again.
bool TStudioTable::Redo()
{
    if (RedoSteps.empty() || GestureStart)
        return false;
    PushUndo({Text(), SelectionValue});
    TStep step = std::move(RedoSteps.back());
    RedoSteps.pop_back();
    SetText(std::move(step.Text), std::move(step.Selection));
    return true;
}
