#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A small INI file: "[section]" lines followed by "key=value" lines. Section and key names match without
// regard to case. Every write rewrites the whole file atomically (a temporary file in the same folder, then
// rename), so an interrupted write leaves either the old or the new file, never a truncated one.
class TIniFile
{
  public:
    // Files larger than this are not settings files: they read as empty and are never overwritten.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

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
    // The "key=value" lines of every section of that name, in file order, blanks around both removed; lines
    // without an equals sign are left out.
    std::vector<std::pair<std::string, std::string>> SectionValues(const std::string &section) const;
    // Replaces the lines of the section (the first of that name; later ones of the same name go) with the
    // given keys and values in one write, or adds the section at the end. Returns false, leaving the file on
    // disk as it was, when it cannot be written.
    bool WriteSection(const std::string &section,
                      const std::vector<std::pair<std::string, std::string>> &values);

  private:
    struct TEntry;

    std::string FileNameValue;
    // The file's bytes as read; lines end with "\n" or "\r\n".
    std::string Text;
    // False when an existing file could not be read whole: writing it would lose its content.
    bool Writable = true;

    TEntry Find(const std::string &section, const std::string &key) const;
    const char *LineEnd() const;
    bool Save(const std::string &text) const;
};
