// libFuzzer target for the settings files: the fuzzed bytes become physics.ini and system.ini, which the
// game's loaders read and complete in a temporary folder; the number and boolean readers see every value.
#include "frame/ini_file.h"
#include "frame/ini_params.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
struct TKey
{
    const char *File;
    const char *Section;
    const char *Key;
};

const TKey kKeys[] = {
    {"physics.ini", "world", "gravity_x"},
    {"physics.ini", "world", "gravity_y"},
    {"physics.ini", "ball", "mass"},
    {"physics.ini", "ball", "inertia"},
    {"physics.ini", "ball", "linear_damping"},
    {"physics.ini", "ball", "angular_damping"},
    {"physics.ini", "ball", "shpere_density"},
    {"physics.ini", "ball", "shpere_friction"},
    {"physics.ini", "ball", "shpere_restitution"},
    {"physics.ini", "flipper", "motor_speed_koef"},
    {"physics.ini", "flipper", "restitution"},
    {"physics.ini", "map", "walls_friction"},
    {"physics.ini", "map", "walls_restitution"},
    {"physics.ini", "map", "cylinders_restitution"},
    {"physics.ini", "map", "huini_restitution"},
    {"physics.ini", "map", "holes_kickforce"},
    {"system.ini", "debug_mode", "debug_draw"},
    {"system.ini", "debug_mode", "debug_log"},
    {"system.ini", "draw", "particles"},
    {"system.ini", "scores", "max"},
};

void Check(bool condition, const char *what)
{
    if (!condition)
    {
        std::fprintf(stderr, "ini_fuzz: %s\n", what);
        std::abort();
    }
}

// TMPDIR when set (fuzz/run.sh points it at a scratch folder, in memory where it can), else /tmp.
std::string TempFolder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

const std::string &Folder()
{
    static const std::string folder = [] {
        std::string pattern = TempFolder() + "/pinclimb-ini-fuzz-XXXXXX";
        Check(mkdtemp(pattern.data()) != nullptr, "cannot create a temporary folder");
        return pattern + "/";
    }();
    return folder;
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

bool Finite(const TPhysicsParams &p)
{
    const double values[] = {p.world.gravity_x,
                             p.world.gravity_y,
                             p.ball.mass,
                             p.ball.inertia,
                             p.ball.linear_damping,
                             p.ball.angular_damping,
                             p.ball.shpere_density,
                             p.ball.shpere_friction,
                             p.ball.shpere_restitution,
                             p.flipper.motor_speed_koef,
                             p.flipper.restitution,
                             p.map.walls_friction,
                             p.map.walls_restitution,
                             p.map.cylinders_restitution,
                             p.map.huini_restitution,
                             p.map.holes_kickforce};
    for (double value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SettingsDir = Folder();
    const std::string text(reinterpret_cast<const char *>(data), size);

    // The readers on their own: every value of the file, with both decimal separators.
    WriteFile(Folder() + "physics.ini", data, size);
    WriteFile(Folder() + "system.ini", data, size);
    const TIniFile before(Folder() + "physics.ini");
    std::string values[std::size(kKeys)];
    bool present[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i)
    {
        present[i] = before.ValueExists(kKeys[i].Section, kKeys[i].Key);
        values[i] = before.ReadString(kKeys[i].Section, kKeys[i].Key, "");
        Check(present[i] || values[i].empty(), "a missing key read as text");
        double number = 0;
        bool flag = false;
        if (ParseSettingFloat(values[i], '.', number) || ParseSettingFloat(values[i], ',', number))
            Check(std::isfinite(number), "a parsed number is not finite");
        ParseSettingBool(values[i], flag);
    }
    double number = 0;
    bool flag = false;
    if (ParseSettingFloat(text, '.', number))
        Check(std::isfinite(number), "a parsed number is not finite");
    ParseSettingBool(text, flag);

    // The start-up: every key is found afterwards, the values that were there are unchanged, and the
    // physics settings are finite.
    LoadPhysicsSettings("physics.ini");
    LoadSystemSettings("system.ini");
    Check(Finite(PhysicsParams), "a physics setting is not finite");
    const TIniFile physics(Folder() + "physics.ini");
    const TIniFile system(Folder() + "system.ini");
    for (size_t i = 0; i < std::size(kKeys); ++i)
    {
        const TIniFile &file = std::string(kKeys[i].File) == "physics.ini" ? physics : system;
        Check(file.ValueExists(kKeys[i].Section, kKeys[i].Key), "a key is missing after the start-up");
        if (present[i])
            Check(file.ReadString(kKeys[i].Section, kKeys[i].Key, "") == values[i], "a value was changed");
    }

    // Writing a key back and reading the file again gives the value.
    TIniFile scores(Folder() + "system.ini");
    Check(scores.WriteString("scores", "max", "1234"), "a write failed");
    Check(TIniFile(Folder() + "system.ini").ReadString("scores", "max", "") == "1234", "a write was lost");
    return 0;
}
