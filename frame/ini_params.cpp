#include "frame/ini_params.h"

#include "engine/eng_file.h"
#include "engine/eng_log.h"
#include "engine/eng_number_text.h"
#include "frame/ini_file.h"
#include "frame/ini_write_queue.h"
#include "frame/pin_key_bindings.h"
#include "table/pin_table_file.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <unistd.h>
#include <vector>

std::string SettingsDir;

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void TrimmedRange(const std::string &text, std::size_t &begin, std::size_t &end)
{
    begin = 0;
    end = text.size();
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends the digits at text[i...] to out; returns how many there were.
std::size_t CopyDigits(const std::string &text, std::size_t &i, std::size_t end, std::string &out)
{
    const std::size_t start = i;
    while (i < end && IsDigit(text[i]))
        out += text[i++];
    return i - start;
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Box2D works in single precision, and settings multiply in play: alone, a ball mass of 1e28 or a
// restitution of 1e30 fills the world with NaN; together, a mass and a restitution of 1e18 do, and so does a
// mass of 1e-18 kicked with a strength of 1e12. Magnitudes are kept within 1e12 and, where the inverse is
// taken (mass, inertia, density), positive values at or above 1e-12.
constexpr double kMaxMagnitude = 1e12;
constexpr double kMinPositive = 1e-12;
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// A value outside [low, high], or positive and below minPositive, falls back to the default with a log line;
// the file keeps its text.
void KeepInRange(double &value, double defaultValue, const char *section, const char *key, double low,
                 double high, double minPositive = 0)
{
    if (value >= low && value <= high && !(value > 0 && value < minPositive))
        return;
    LogLine(std::string("settings: ") + section + "/" + key + " = " + FormatSettingFloat(value, '.') +
            " is out of range, using " + FormatSettingFloat(defaultValue, '.'));
    value = defaultValue;
}

} // namespace

// Only the ranges that keep Box2D from asserting and the world from filling with NaN: negative damping trips
// Box2D's assertions, negative friction gives NaN (the mixed friction is a square root), and huge or tiny
// magnitudes overflow as above. Box2D gives a body whose mass is zero or negative a mass of 1, and ignores an
// inertia that is not positive. The mixed restitution of a contact is the larger of the two, so one very
// negative value is harmless.
#define PHYSICS_FLOAT(section, key, low, high, minPositive)                                                  \
    {                                                                                                        \
        "physics.ini", #section, #key, TSettingType::Float, low, high, minPositive,                          \
            [](TPhysicsParams *p, TSystemParams *) { return &p->section.key; }, nullptr                      \
    }
#define SYSTEM_FLOAT(section, key, low, high)                                                                \
    {                                                                                                        \
        "system.ini", #section, #key, TSettingType::Float, low, high, 0,                                     \
            [](TPhysicsParams *, TSystemParams *s) { return &s->section.key; }, nullptr                      \
    }
#define SYSTEM_BOOL(type, section, key)                                                                      \
    {                                                                                                        \
        "system.ini", #section, #key, TSettingType::type, 0, 0, 0, nullptr,                                  \
            [](TPhysicsParams *, TSystemParams *s) { return &s->section.key; }                               \
    }
#define SYSTEM_TEXT(section, key, accepts)                                                                   \
    {                                                                                                        \
        "system.ini", #section, #key, TSettingType::Text, 0, 0, 0, nullptr, nullptr,                         \
            [](TPhysicsParams *, TSystemParams *s) { return &s->section.key; }, accepts                      \
    }

const TSettingKey kSettingKeys[] = {
    PHYSICS_FLOAT(world, gravity_x, -kMaxMagnitude, kMaxMagnitude, 0),
    PHYSICS_FLOAT(world, gravity_y, -kMaxMagnitude, kMaxMagnitude, 0),
    PHYSICS_FLOAT(ball, mass, -kUnbounded, kMaxMagnitude, kMinPositive),
    PHYSICS_FLOAT(ball, inertia, -kUnbounded, kUnbounded, kMinPositive),
    PHYSICS_FLOAT(ball, linear_damping, 0, kMaxMagnitude, 0),
    PHYSICS_FLOAT(ball, angular_damping, 0, kMaxMagnitude, 0),
    PHYSICS_FLOAT(ball, shpere_density, -kMaxMagnitude, kMaxMagnitude, kMinPositive),
    PHYSICS_FLOAT(ball, shpere_friction, 0, kMaxMagnitude, 0),
    PHYSICS_FLOAT(ball, shpere_restitution, -kUnbounded, kMaxMagnitude, 0),
    PHYSICS_FLOAT(flipper, motor_speed_koef, -kMaxMagnitude, kMaxMagnitude, 0),
    PHYSICS_FLOAT(flipper, restitution, -kUnbounded, kMaxMagnitude, 0),
    PHYSICS_FLOAT(map, walls_friction, 0, kMaxMagnitude, 0),
    PHYSICS_FLOAT(map, walls_restitution, -kUnbounded, kMaxMagnitude, 0),
    PHYSICS_FLOAT(map, cylinders_restitution, -kMaxMagnitude, kMaxMagnitude, 0),
    PHYSICS_FLOAT(map, huini_restitution, -kMaxMagnitude, kMaxMagnitude, 0),
    PHYSICS_FLOAT(map, holes_kickforce, -kMaxMagnitude, kMaxMagnitude, 0),
    SYSTEM_BOOL(Integer, debug_mode, debug_draw),
    SYSTEM_BOOL(Integer, debug_mode, debug_log),
    SYSTEM_BOOL(Integer, draw, particles),
    SYSTEM_FLOAT(scores, max, -kUnbounded, kUnbounded),
    SYSTEM_BOOL(Switch, window, fullscreen),
    SYSTEM_BOOL(Integer, sound, enabled),
    SYSTEM_FLOAT(sound, volume, 0, 100),
    SYSTEM_TEXT(game, table, IsTableName),
    SYSTEM_BOOL(Switch, game, nudge),
    // A nudge up gives the ball (mass 4) at most what gravity (18.8) takes from it in one interval, so no
    // run of nudges, however long, lifts a ball back out of the drain.
    SYSTEM_FLOAT(game, nudge_strength, 0, 16),
    SYSTEM_FLOAT(game, nudge_interval, 0.25, 60),
    SYSTEM_FLOAT(game, tilt_window, 0, 600),
    SYSTEM_FLOAT(game, tilt_nudges, 2, 1000),
    SYSTEM_TEXT(keys, left, IsKeyList),
    SYSTEM_TEXT(keys, right, IsKeyList),
    SYSTEM_TEXT(keys, restart, IsKeyList),
    SYSTEM_TEXT(keys, pause, IsKeyList),
    SYSTEM_TEXT(keys, mute, IsKeyList),
    SYSTEM_TEXT(keys, fullscreen, IsKeyList),
    SYSTEM_TEXT(keys, screenshot, IsKeyList),
    SYSTEM_TEXT(keys, physics_view, IsKeyList),
    SYSTEM_TEXT(keys, quit, IsKeyList),
    SYSTEM_TEXT(keys, nudge_left, IsKeyList),
    SYSTEM_TEXT(keys, nudge_right, IsKeyList),
    SYSTEM_TEXT(keys, nudge_up, IsKeyList),
    SYSTEM_TEXT(keys, edit, IsKeyList),
};
const std::span<const TSettingKey> SettingKeys(kSettingKeys);

#undef PHYSICS_FLOAT
#undef SYSTEM_FLOAT
#undef SYSTEM_BOOL
#undef SYSTEM_TEXT

std::string SettingDefaultText(const TSettingKey &key)
{
    TPhysicsParams physics;
    TSystemParams system;
    if (key.FloatField != nullptr)
        return FormatSettingFloat(*key.FloatField(&physics, &system), '.');
    if (key.TextField != nullptr)
        return *key.TextField(&physics, &system);
    return *key.BoolField(&physics, &system) ? "1" : "0";
}

std::string ExecutableDir()
{
    std::string path(256, '\0');
    for (;;)
    {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
        {
            LogLine("settings: cannot find the executable's folder; using the current folder");
            return "./";
        }
        if (static_cast<std::size_t>(n) < path.size())
        {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind('/') + 1);
}

std::string SettingsPath(const std::string &fileName)
{
    std::string folder = SettingsDir.empty() ? ExecutableDir() : SettingsDir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + fileName;
}

char LocaleDecimalSeparator()
{
    // A locale object built from LC_ALL / LC_NUMERIC / LANG: the process's own C locale stays as it is.
    const locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return '.';
    const char *radix = nl_langinfo_l(RADIXCHAR, locale);
    // The file format has room for a one-byte separator only.
    const char separator = radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
    freelocale(locale);
    return separator;
}

std::string FormatSettingFloat(double value, char separator)
{
    if (value == 0)
        return "0";
    std::string text = FormatGeneralNumber(value, 15);
    for (char &c : text)
        if (c == '.')
            c = separator;
    return text;
}

bool ParseSettingFloat(const std::string &text, char separator, double &value)
{
    std::size_t i = 0;
    std::size_t end = 0;
    TrimmedRange(text, i, end);
    // Only [sign] digits [separator digits] [e [sign] digits] passes, copied with a point for strtod.
    std::string plain;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        plain += text[i++];
    std::size_t digits = CopyDigits(text, i, end, plain);
    if (i < end && text[i] == separator)
    {
        plain += '.';
        ++i;
        digits += CopyDigits(text, i, end, plain);
    }
    if (digits == 0)
        return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E'))
    {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        if (CopyDigits(text, i, end, plain) == 0)
            return false;
    }
    if (i != end || CLocale() == static_cast<locale_t>(0))
        return false;
    char *parsedEnd = nullptr;
    const double parsed = strtod_l(plain.c_str(), &parsedEnd, CLocale());
    // Overflow gives an infinity; underflow gives zero or a denormal, which is kept.
    if (parsedEnd != plain.c_str() + plain.size() || std::isinf(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseSettingBool(const std::string &text, bool &value)
{
    std::size_t i = 0;
    std::size_t end = 0;
    TrimmedRange(text, i, end);
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (end - i >= 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    {
        base = 16;
        i += 2;
    }
    else if (i < end && text[i] == '$')
    {
        base = 16;
        ++i;
    }
    if (i == end)
        return false;
    // A 32-bit integer: decimal in the signed range, hexadecimal up to eight digits' worth.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;
    std::uint64_t number = 0;
    for (; i < end; ++i)
    {
        const int digit = HexDigit(text[i]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            return false;
        number = number * base + static_cast<unsigned>(digit);
        if (number > limit)
            return false;
    }
    value = number != 0;
    return true;
}

std::string UnableToWriteMessage(const std::string &fullPath)
{
    return "Unable to write to " + fullPath;
}

double ReadOrWriteFloat(TIniFile &file, const std::string &section, const std::string &key,
                        double defaultValue)
{
    if (file.ValueExists(section, key))
    {
        double value = 0;
        if (ParseSettingFloat(file.ReadString(section, key, ""), LocaleDecimalSeparator(), value))
            return value;
        LogLine("settings: [" + section + "] " + key + " in " + file.FileName() +
                " is not a number; using the default");
        return defaultValue;
    }
    WriteMissingKey(file, section, key, FormatSettingFloat(defaultValue, LocaleDecimalSeparator()));
    return defaultValue;
}

bool ReadOrWriteBool(TIniFile &file, const std::string &section, const std::string &key, bool defaultValue)
{
    if (file.ValueExists(section, key))
    {
        bool value = false;
        if (ParseSettingBool(file.ReadString(section, key, ""), value))
            return value;
        LogLine("settings: [" + section + "] " + key + " in " + file.FileName() +
                " is not an integer; using the default");
        return defaultValue;
    }
    WriteMissingKey(file, section, key, defaultValue ? "1" : "0");
    return defaultValue;
}

// A switch of this game's own (not one of the table's integer flags): exactly 0 or 1, spaces around allowed.
static bool ReadOrWriteSwitch(TIniFile &file, const std::string &section, const std::string &key,
                              bool defaultValue)
{
    if (file.ValueExists(section, key))
    {
        const std::string text = file.ReadString(section, key, "");
        std::size_t i = 0;
        std::size_t end = 0;
        TrimmedRange(text, i, end);
        if (end == i + 1 && (text[i] == '0' || text[i] == '1'))
            return text[i] == '1';
        LogLine("settings: [" + section + "] " + key + " in " + file.FileName() +
                " is neither 0 nor 1; using the default");
        return defaultValue;
    }
    return ReadOrWriteBool(file, section, key, defaultValue);
}

// A word of the game's own, checked by accepts; spaces around it are ignored.
static std::string ReadOrWriteText(TIniFile &file, const std::string &section, const std::string &key,
                                   const std::string &defaultValue, bool (*accepts)(std::string_view))
{
    if (file.ValueExists(section, key))
    {
        const std::string text = file.ReadString(section, key, "");
        std::size_t i = 0;
        std::size_t end = 0;
        TrimmedRange(text, i, end);
        const std::string word = text.substr(i, end - i);
        if (accepts(word))
            return word;
        LogLine("settings: [" + section + "] " + key + " in " + file.FileName() +
                " is not accepted; using the default");
        return defaultValue;
    }
    WriteMissingKey(file, section, key, defaultValue);
    return defaultValue;
}

namespace
{
// Reads every key of the file kind ("physics.ini", "system.ini") from the open file into the globals, writing
// the missing ones back with their defaults, then keeps the floats in their ranges.
void LoadKeys(TIniFile &file, const char *kind)
{
    TPhysicsParams physicsDefaults;
    TSystemParams systemDefaults;
    TPhysicsParams *defaultsP = &physicsDefaults;
    TSystemParams *defaultsS = &systemDefaults;
    for (const TSettingKey &key : SettingKeys)
    {
        if (std::string(key.File) != kind)
            continue;
        if (key.Type == TSettingType::Float)
            *key.FloatField(&PhysicsParams, &SystemParams) =
                ReadOrWriteFloat(file, key.Section, key.Key, *key.FloatField(defaultsP, defaultsS));
        else if (key.Type == TSettingType::Integer)
            *key.BoolField(&PhysicsParams, &SystemParams) =
                ReadOrWriteBool(file, key.Section, key.Key, *key.BoolField(defaultsP, defaultsS));
        else if (key.Type == TSettingType::Text)
            *key.TextField(&PhysicsParams, &SystemParams) = ReadOrWriteText(
                file, key.Section, key.Key, *key.TextField(defaultsP, defaultsS), key.Accepts);
        else
            *key.BoolField(&PhysicsParams, &SystemParams) =
                ReadOrWriteSwitch(file, key.Section, key.Key, *key.BoolField(defaultsP, defaultsS));
    }
    for (const TSettingKey &key : SettingKeys)
        if (std::string(key.File) == kind && key.Type == TSettingType::Float)
            KeepInRange(*key.FloatField(&PhysicsParams, &SystemParams), *key.FloatField(defaultsP, defaultsS),
                        key.Section, key.Key, key.Low, key.High, key.MinPositive);
}
} // namespace

void LoadPhysicsSettings(const std::string &fileName)
{
    TIniFile file(SettingsPath(fileName));
    LoadKeys(file, "physics.ini");
}

void LoadSystemSettings(const std::string &fileName)
{
    // Missing keys are written back under the lock, so that a best score another game saves meanwhile is not
    // written over with the file as read here. While another game holds the lock the start-up does not wait:
    // the file is read as it is and the missing keys are added once the lock is free.
    const std::string path = SettingsPath(fileName);
    const TSettingsLock lock(path, std::chrono::milliseconds(0));
    const TQueueMissingKeys queue(lock.Busy());
    TIniFile file(path);
    LoadKeys(file, "system.ini");
}

bool WriteSettingFloat(const std::string &fileName, const std::string &section, const std::string &key,
                       double value)
{
    TIniFile file(SettingsPath(fileName));
    return file.WriteString(section, key, FormatSettingFloat(value, LocaleDecimalSeparator()));
}

bool RaiseBestScore(const std::string &fileName, double score, double &best, const std::string &key)
{
    // Compared with the file as it is when written: another game may have written a higher best since the
    // start-up.
    double onFile = -kUnbounded;
    const bool written =
        WriteOrQueue(SettingsPath(fileName), {TSettingChange::RaiseTo, "scores", key, "", score}, onFile);
    best = std::max(best, onFile);
    return written;
}

std::string BestScoreKey(const std::string &tableName)
{
    return tableName == kBuiltInTableName ? "max" : "max." + tableName;
}

double ReadBestScore(const std::string &fileName, const std::string &tableName)
{
    const std::string key = BestScoreKey(tableName);
    if (key == "max")
        return SystemParams.scores.max;
    const TIniFile file(SettingsPath(fileName));
    if (!file.ValueExists("scores", key))
        return 0;
    const double best = BestOnFile(file, key, LocaleDecimalSeparator());
    if (best != -kUnbounded && std::isfinite(best))
        return best;
    LogLine("settings: [scores] " + key + " in " + file.FileName() + " is not a number; using 0");
    return 0;
}

bool WriteSettingBool(const std::string &fileName, const std::string &section, const std::string &key,
                      bool value)
{
    // The same lock as the best score's: another game's write of its best score is not lost to this one.
    double ignored = 0;
    return WriteOrQueue(SettingsPath(fileName), {TSettingChange::Set, section, key, value ? "1" : "0"},
                        ignored);
}

bool WriteSettingText(const std::string &fileName, const std::string &section, const std::string &key,
                      const std::string &value)
{
    double ignored = 0;
    return WriteOrQueue(SettingsPath(fileName), {TSettingChange::Set, section, key, value}, ignored);
}

bool MergeSettingSection(const std::string &fileName, const std::string &section, const std::string &value,
                         TSectionMerge merge)
{
    double ignored = 0;
    return WriteOrQueue(SettingsPath(fileName), {TSettingChange::Merge, section, "", value, 0, merge},
                        ignored);
}

void WriteWaitingSettings()
{
    if (HasQueuedWrites())
        WriteQueued(std::chrono::milliseconds(0), false);
}

void WriteWaitingSettingsAtExit()
{
    WriteQueued(kSettingsLockWait, true);
}
