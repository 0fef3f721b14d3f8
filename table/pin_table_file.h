#pragma once

#include <box2d/b2_math.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A table as its file describes it (docs/table-format.md): plain values, checked, in world units with y up
// and angles in degrees counter-clockwise. CreateMap builds the world's bodies from it.

struct TWallDesc
{
    int32_t Slot = 0;
    bool Gate = false;
    float X = 0, Y = 0, Angle = 0, Hx = 0, Hy = 0;
};

// One object of any kind; each kind reads the fields its constructor takes.
struct TObjectDesc
{
    uint8_t Kind = 0; // KindCylinder, KindHole, KindTrigger, KindHuinya, KindSpeeder or KindKicker
    int32_t Index = 0;
    float X = 0, Y = 0;
    double Radius = 0;    // cylinders, holes, triggers
    double Angle = 0;     // a hole's kick, a huinya's strip, a speeder's push, a kicker's turn
    float Hx = 0, Hy = 0; // speeders and kickers
    // huinya, relative to X, Y, counter-clockwise; zero for the other kinds (b2Vec2's own constructor sets
    // nothing, so `{}` alone would leave them unset)
    b2Vec2 Corners[3] = {b2Vec2(0, 0), b2Vec2(0, 0), b2Vec2(0, 0)};
    int KickFrom = 0, KickTo = 0; // huinya: the kicking edge runs between these corners
    bool Bonus = false;           // triggers
    int32_t Points = 0;
};

// The two parts of the table: the view moves up when the ball rises above the lower part's top and down
// when it falls below the upper part's bottom.
struct TTablePart
{
    float Edge = 0; // the lower part's top, the upper part's bottom
    float View = 0; // the camera's target while the ball is in the part
};

struct TTableDesc
{
    std::string Name;
    std::string Title;
    // Optional words for sharing the table, shown by --list-tables.
    std::string Author, Version, Description;
    float Left = 0, Right = 0, Bottom = 0, Top = 0;
    TTablePart Lower, Upper;
    b2Vec2 BallStart{0, 0};
    b2Vec2 FlipperPivots[2] = {};
    int32_t GateSlot = 0;
    // Walls and objects in the order of the file, which is the order their bodies are created in.
    std::vector<TWallDesc> Walls;
    std::vector<TObjectDesc> Objects;
    // Each group's members by object index.
    std::vector<std::vector<int32_t>> Groups;
};

struct TTableError
{
    int Line = 0;
    int Column = 0;
    std::string Message;
};

struct TTableLoad
{
    TTableDesc Table;
    // Every fault found, in the order of the file; empty when the table is valid.
    std::vector<TTableError> Errors;
    // Faults that --check refuses a table for though it plays: a file other than the built-in table's own
    // that takes the built-in table's name (it would play with that table's best score and write it).
    std::vector<TTableError> CheckErrors;
};

// A table's name: 1 to 40 characters of a-z, 0-9, - and _ (it names the table's best score and its file).
inline bool IsTableName(std::string_view name)
{
    if (name.empty() || name.size() > 40)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// Files larger than this are refused before they are parsed.
constexpr size_t kMaxTableFileBytes = 1 << 20;

// Parses and checks a table file's text.
TTableLoad LoadTableText(std::string_view text);
// Reads and checks a table file: only a regular file (or a link to one) of at most kMaxTableFileBytes is
// read, without ever blocking. unreadable tells a file that could not be read from one that is broken.
TTableLoad LoadTableFile(const std::string &path, bool &unreadable);
// "PATH:LINE:COLUMN: error: message" ("PATH: error: message" for a fault of the whole file).
std::string FormatTableError(const std::string &path, const TTableError &error);

// The built-in table's name: a lookup of it finds the built-in table when no tables folder has a file of that
// name, and its best score is [scores] max.
constexpr const char *kBuiltInTableName = "classic";

// The built-in table, compiled into the program from data/tables/classic.toml.
std::string_view BuiltInTableText();
const TTableDesc &BuiltInTable();

// The table that CreateMap builds and the play rules read; the built-in one until another is chosen.
const TTableDesc &CurrentTable();
void SetCurrentTable(const TTableDesc &table);
// The table in play from now on; fromFile is false only for the built-in table itself (not a file of its
// name).
void SetTableInPlay(const TTableDesc &table, bool fromFile);
// The name the table in play keeps its best score and its high scores under: its own, except that a table
// read from a file and named after the built-in table keeps them apart from the built-in table's.
std::string ScoresTableName();
