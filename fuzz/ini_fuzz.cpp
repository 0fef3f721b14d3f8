// libFuzzer target for the settings files: the fuzzed bytes become physics.ini and system.ini, which the
// game's loaders read and complete in a temporary folder; the number and boolean readers see every value.
#include "frame/ini_file.h"
#include "frame/ini_params.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

bool Finite(TPhysicsParams &p)
{
    for (const TSettingKey &key : SettingKeys)
        if (std::string(key.File) == "physics.ini" && !std::isfinite(*key.FloatField(&p, nullptr)))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SettingsDir = FuzzScratchFolder();
    const std::string text(reinterpret_cast<const char *>(data), size);

    // The readers on their own: every value of the file, with both decimal separators.
    WriteFile(FuzzScratchFolder() + "physics.ini", data, size);
    WriteFile(FuzzScratchFolder() + "system.ini", data, size);
    const TIniFile before(FuzzScratchFolder() + "physics.ini");
    std::vector<std::string> values(SettingKeys.size());
    std::vector<bool> present(SettingKeys.size());
    for (size_t i = 0; i < SettingKeys.size(); ++i)
    {
        present[i] = before.ValueExists(SettingKeys[i].Section, SettingKeys[i].Key);
        values[i] = before.ReadString(SettingKeys[i].Section, SettingKeys[i].Key, "");
        FuzzCheck(present[i] || values[i].empty(), "a missing key read as text");
        double number = 0;
        bool flag = false;
        if (ParseSettingFloat(values[i], '.', number) || ParseSettingFloat(values[i], ',', number))
            FuzzCheck(std::isfinite(number), "a parsed number is not finite");
        ParseSettingBool(values[i], flag);
    }
    double number = 0;
    bool flag = false;
    if (ParseSettingFloat(text, '.', number))
        FuzzCheck(std::isfinite(number), "a parsed number is not finite");
    ParseSettingBool(text, flag);

    // The start-up: every key is found afterwards, the values that were there are unchanged, and the
    // physics settings are finite.
    LoadPhysicsSettings("physics.ini");
    LoadSystemSettings("system.ini");
    FuzzCheck(Finite(PhysicsParams), "a physics setting is not finite");
    const TIniFile physics(FuzzScratchFolder() + "physics.ini");
    const TIniFile system(FuzzScratchFolder() + "system.ini");
    for (size_t i = 0; i < SettingKeys.size(); ++i)
    {
        const TIniFile &file = std::string(SettingKeys[i].File) == "physics.ini" ? physics : system;
        FuzzCheck(file.ValueExists(SettingKeys[i].Section, SettingKeys[i].Key),
                  "a key is missing after the start-up");
        if (present[i])
            FuzzCheck(file.ReadString(SettingKeys[i].Section, SettingKeys[i].Key, "") == values[i],
                      "a value was changed");
    }

    // Writing a key back and reading the file again gives the value.
    TIniFile scores(FuzzScratchFolder() + "system.ini");
    FuzzCheck(scores.WriteString("scores", "max", "1234"), "a write failed");
    FuzzCheck(TIniFile(FuzzScratchFolder() + "system.ini").ReadString("scores", "max", "") == "1234",
              "a write was lost");
    return 0;
}
