// Placeholder until the settings layer lands.
#include "frame/ini_params.h"

TPhysicsParams PhysicsParams;
TSystemParams SystemParams;
std::string SettingsDir;

std::string ExecutableDir()
{
    return "./";
}
void LoadPhysicsSettings(const std::string &)
{
}
void LoadSystemSettings(const std::string &)
{
}
char LocaleDecimalSeparator()
{
    return '.';
}
std::string FormatSettingFloat(double, char)
{
    return "0";
}
bool ParseSettingFloat(const std::string &, char, double &)
{
    return false;
}
bool ParseSettingBool(const std::string &, bool &)
{
    return false;
}
bool WriteSettingFloat(const std::string &, const std::string &, const std::string &, double)
{
    return true;
}
std::string UnableToWriteMessage(const std::string &fullPath)
{
    return "Unable to write to " + fullPath;
}
