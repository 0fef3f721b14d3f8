#pragma once

#include "studio/pin_table_source.h"
#include "table/pin_table_file.h"

#include <box2d/b2_math.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The values of a table's description as the studio reads, computes and writes them: which key is which
// field, the arithmetic that keeps a table maker's decimals, the blocks of new items and mirrored copies.

// The integer keys: index, slot, points, kick_from, kick_to.
bool IsIntegerKey(std::string_view key);
// The description's double fields (an object's radius and angles); every other number is a float.
bool IsDoubleKey(const TSourceItem &item, std::string_view key);
// The value the loader read for an item's key (a corner coordinate when sub is 0 to 5; a flag as 0 or 1);
// empty for a key the item does not have.
std::optional<double> Field(const TTableDesc &table, const TSourceItem &item, std::string_view key, int sub);

// A double as a table maker writes it: arithmetic on decimals (180 - 37.3) leaves a last-digit error that
// the shortest form would spell out; fifteen significant digits drop it.
double Tidy(double value);
// A float as the decimal its shortest form writes. Arithmetic on these decimals, tidied and rounded to a
// float once, moves -17.9 right and back left to -17.9 again, where float arithmetic may end an ulp away.
double Decimal(float value);
// value + add in that arithmetic.
float Sum(float value, double add);
// An angle kept within the format's -360 to 360.
double WrapAngle(double degrees);

// Whether a huinya's strip lies along its kicking edge as the checker has it: the strip's ends stand no
// farther off the edge than the strip's half-thickness.
bool StripLiesAlong(const TObjectDesc &huinya);
// A strip_angle along the edge from corner from to corner to: of the edge's two directions the one nearest
// near, in whole degrees where that keeps the strip's ends within half its half-thickness of the edge
// (tenths, hundredths... where not), within -360 to 360.
double StripAngleAlong(const b2Vec2 corners[3], int from, int to, double near);

// A huinya's corners as the format writes them: [[x, y], [x, y], [x, y]].
std::string CornersText(const b2Vec2 corners[3]);
// A wall's or an object's keys and values in the order the format lists them.
using TValues = std::vector<std::pair<std::string, std::string>>;
TValues WallValues(const TWallDesc &wall);
TValues ObjectValues(const TObjectDesc &object);
// What the palette adds: a wall of 6 by 1, or an object of each kind at a small default size (a huinya of
// half the built-in table's slingshot, its strip along the long edge), at a place with a number.
TWallDesc NewWall(int32_t slot, b2Vec2 at);
TObjectDesc NewObject(uint8_t kind, int32_t index, b2Vec2 at);
// The file's key of an object kind: "cylinders", "slingshots", ...
const char *ObjectKey(uint8_t kind);
// An object mirrored across x = centre as a table maker mirrors by hand: a huinya's corners mirrored lie
// clockwise, so the last two swap places and the kicking edge follows its corners, and its strip turns the
// other way; a kicker's box turns the other way; a hole's kick and a speeder's push, directions, point to
// the mirrored side.
TObjectDesc MirroredObject(TObjectDesc object, float centre);
