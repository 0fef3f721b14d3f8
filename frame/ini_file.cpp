// Placeholder until the settings layer lands.
#include "frame/ini_file.h"

TIniFile::TIniFile(std::string fileName) : FileNameValue(std::move(fileName))
{
}
bool TIniFile::ValueExists(const std::string &, const std::string &) const
{
    return false;
}
std::string TIniFile::ReadString(const std::string &, const std::string &, const std::string &d) const
{
    return d;
}
bool TIniFile::WriteString(const std::string &, const std::string &, const std::string &)
{
    return true;
}
bool TIniFile::Save() const
{
    return true;
}
