#pragma once

#include <string>
#include <vector>

// A small INI file: "[section]" lines followed by "key=value" lines. Section and key names match without
// regard to case. Every write rewrites the whole file atomically (a temporary file in the same folder, then
// rename), so an interrupted write leaves either the old or the new file, never a truncated one.
class TIniFile
{
  public:
    // Reads the file if it exists; a missing or unreadable file reads as empty.
    explicit TIniFile(std::string fileName);

    const std::string &FileName() const
    {
        return FileNameValue;
    }
    bool ValueExists(const std::string &section, const std::string &key) const;
    // The raw text after the equals sign, surrounding blanks removed; defaultValue when the key is absent.
    std::string ReadString(const std::string &section, const std::string &key,
                           const std::string &defaultValue) const;
    // Sets the key (a new section goes at the end of the file, a new key at the end of its section) and
    // writes the file. Returns false, leaving the file on disk as it was, when it cannot be written.
    bool WriteString(const std::string &section, const std::string &key, const std::string &value);

  private:
    std::string FileNameValue;
    std::vector<std::string> Lines;
    bool Save() const;
};
