#pragma once

#include "studio/pin_table_source.h"
#include "table/pin_table_file.h"

#include <box2d/b2_math.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The studio's model of the table being edited. The table file's text is the truth: every edit is written
// into the text where its values stand, and the text is read again through the one loader, whose description
// and faults the studio shows. Items (the ball's start, the flippers, the walls, the objects) are listed in
// the order of the file; the selection and the undo history name them by where they stand in it.

// What the palette adds.
enum class TAddKind : uint8_t
{
    Wall,
    Cylinder,
    Hole,
    Trigger,
    Huinya,
    Kicker,
    Speeder
};

// The undo history keeps at most this much text (a step holds the whole text before it): thousands of steps
// of a usual table, a few dozen of the largest file the loader reads.
constexpr size_t kMaxHistoryBytes = 64 << 20;

class TStudioTable
{
  public:
    explicit TStudioTable(std::string text);
    TStudioTable(const TStudioTable &) = delete;
    TStudioTable &operator=(const TStudioTable &) = delete;

    const std::string &Text() const
    {
        return Current->Text;
    }
    // The loader's description and faults of Text.
    const TTableLoad &Load() const
    {
        return Current->Load;
    }
    // Whether the text is a TOML document the studio can edit; a file with a syntax error can only be
    // reloaded once it is fixed.
    bool Editable() const
    {
        return Current->Editable;
    }
    const std::vector<TSourceItem> &Items() const
    {
        return Current->Source.Items();
    }
    // Why the last edit was refused.
    const std::string &LastError() const
    {
        return LastErrorValue;
    }

    // The selection, as places in Items(), in the order they were selected.
    const std::vector<size_t> &Selection() const
    {
        return SelectionValue;
    }
    void Select(size_t item, bool add = false);
    void ClearSelection();
    // Tab and Shift+Tab: the next or previous item in the order of the file, the first (or last) when
    // nothing is selected.
    void SelectNext();
    void SelectPrevious();

    // The grid's step in world units, which the arrow keys move by and drags snap to.
    double Grid = 0.5;

    // Each edit below is one step of the undo history (a gesture's edits are one step together) and works on
    // the selection unless it names an item; it returns false, changing nothing, with LastError() saying why.
    bool MoveBy(b2Vec2 offset);
    // The arrow keys: exactly steps grid steps from wherever the items stand.
    bool Nudge(int stepsX, int stepsY);
    // Turns walls, kickers and speeders, a hole's kick and a huinya (its corners about its position and its
    // strip) by degrees.
    bool RotateBy(double degrees);
    // Sets one number of an item's table: "x", "y", "radius", "hx", "hy", "angle", "kick_angle",
    // "strip_angle", "points", "index", "slot", "kick_from", "kick_to".
    bool SetNumber(size_t item, std::string_view key, double value);
    bool SetFlag(size_t item, std::string_view key, bool value);
    // A number of the table's frame: "bounds" left, right, bottom, top; "lower" top, view; "upper" bottom,
    // view.
    bool SetFrameNumber(std::string_view section, std::string_view key, double value);
    // A huinya's corner, relative to its position.
    bool SetCorner(size_t item, int corner, b2Vec2 at);
    // A huinya's kicking edge: both of its corners in one step.
    bool SetKickEdge(size_t item, int from, int to);
    // What the slingshot's handles do: a corner moved (relative to the position) with a strip that lay along
    // the kicking edge turned to lie along it still; the kicking edge put on two corners with the strip
    // turned along it, so that neither leaves the checker's strip warning.
    bool MoveCorner(size_t item, int corner, b2Vec2 at);
    bool MoveKickEdge(size_t item, int from, int to);
    // Adds an object or a wall of a small default size at a place, with a fresh index or slot, after the last
    // block of its kind; it becomes the selection.
    bool Add(TAddKind kind, b2Vec2 at);
    // Removes the selected walls and objects (and the objects from their groups); the ball's start and the
    // flippers stay, as every table needs them.
    bool DeleteSelection();
    // Copies of the selected walls and objects one grid step to the right and down, in the same groups; the
    // copies become the selection.
    bool DuplicateSelection();
    // Mirrored copies of the selected walls and objects across the table's centre line, in the same groups,
    // as a table maker mirrors by hand: positions and corners mirrored, a huinya's corners put back in
    // counter-clockwise order with its kicking edge on the same corners, angles turned. The copies become
    // the selection.
    bool MirrorSelection();

    // Score groups: a new group of members at the end of the file, a group's removal, and one object's
    // membership of a group (by the object's index).
    bool AddGroup(const std::vector<int32_t> &members);
    bool DeleteGroup(size_t group);
    bool SetGroupMember(size_t group, int32_t index, bool member);
    // A click on an item while a group is chosen: an object joins the group, or leaves it when it is a
    // member; anything else is refused as the checker refuses it (members name objects by their index).
    bool ToggleGroupMember(size_t group, size_t item);
    // An object's index; empty for the ball's start, a flipper or a wall.
    std::optional<int32_t> ObjectIndex(size_t item) const;
    // The items of a group's members (objects the file lists), in the order of the file.
    std::vector<size_t> GroupMemberItems(size_t group) const;

    // A gesture (a drag of the mouse) is one step of the history: MoveFromGestureStart moves the selection
    // by offset from where it stood when the gesture began, snapped to the grid unless free.
    void BeginGesture();
    bool MoveFromGestureStart(b2Vec2 offset, bool free);
    void EndGesture();

    bool CanUndo() const;
    bool CanRedo() const;
    bool Undo();
    bool Redo();

    // Whether the text differs from the one last opened or saved.
    bool Modified() const
    {
        return Current->Text != SavedText;
    }
    void MarkSaved()
    {
        SavedText = Current->Text;
    }
    // Replaces the whole text (a reload): the history starts again.
    void Reset(std::string text);
    // Takes a whole text as one edit of the one open (recovered work): unsaved, and undone back to it.
    void Replace(std::string text);

  private:
    // A slingshot's corner set, with its strip turned along a moved kicking edge when turnStrip (the handle)
    // and left as it is otherwise (a typed value).
    bool ChangeCorner(size_t item, int corner, b2Vec2 at, bool turnStrip);
    struct TStep
    {
        std::string Text;
        std::vector<size_t> Selection;
    };
    // An item named across an edit: by the byte where its table begins before the edit, or, for a new
    // block, by the insertion point and the header's place in the inserted text.
    struct TTarget
    {
        size_t At = 0;
        std::optional<size_t> Within;
    };
    // A number the edit expects to read back from an item (Sub: a huinya's corner coordinate 0 to 5, or -1).
    struct TExpect
    {
        TTarget Target;
        std::string Key;
        int Sub = -1;
        double Value = 0;
    };
    struct TChange
    {
        std::vector<TTextEdit> Edits;
        std::vector<TExpect> Expects;
        std::vector<TTarget> Selected; // the selection after the edit
        int ItemDelta = 0;
        std::optional<std::vector<std::vector<int32_t>>> Groups; // the groups expected after the edit
        // A number of the frame expected: its field, read from a description, and its value.
        std::optional<std::pair<float (*)(const TTableDesc &), float>> Frame;
        // Refused on any fault the table did not have, wherever the checker reports it (the frame's checks
        // report on the other edge, or on the items outside new bounds).
        bool NoNewFault = false;
    };

    bool Refuse(std::string message);
    void PushUndo(TStep step);
    bool Commit(TChange &change);
    void SetText(std::string text, std::vector<size_t> selection);
    // The selected walls and objects, or every selected item with a position.
    std::vector<size_t> Selected(bool copyable) const;
    bool WriteNumber(TChange &change, const TSourceItem &item, std::string_view key, double value);
    bool WriteCorners(TChange &change, const TSourceItem &item, const b2Vec2 corners[3]);
    bool MoveItems(TChange &change, const std::vector<size_t> &items, b2Vec2 offset);
    // Adds text at a point, after what the change already inserts there; the place of text in the insertion.
    size_t Insert(TChange &change, size_t at, const std::string &text) const;
    // Adds a block of key under the last block of its kind; its target.
    TTarget InsertBlock(TChange &change, const std::string &key,
                        const std::vector<std::pair<std::string, std::string>> &values) const;
    bool CopyItems(bool mirror);
    void EditGroups(TChange &change, const std::vector<std::vector<int32_t>> &groups) const;

    // A text with what was read from it; the source refers to the text, so they move together.
    struct TParsed
    {
        std::string Text;
        TTableSource Source;
        TTableLoad Load;
        bool Editable = false;
    };
    static std::unique_ptr<TParsed> Parse(std::string text);

    std::unique_ptr<TParsed> Current;
    std::string SavedText;
    std::string LastErrorValue;
    std::vector<size_t> SelectionValue;
    std::vector<TStep> UndoSteps, RedoSteps;
    std::optional<TStep> GestureStart;
};
