/*
 * Keeps a whole settings file as one byte string and answers each lookup by scanning it line by
 * line, so comments, order and spacing survive a write. Lookups yield byte offsets into that
 * string; a write edits a copy at those offsets, saves the copy and adopts it only if the save
 * succeeded. The file is read once, at construction, and not again before a write, so new contents
 * rest on the text as read or last saved. A file that exists but could not be read blocks both
 * kinds of write.
 */
#include "frame/ini_file.h"

#include "engine/eng_file.h"
#include "engine/eng_log.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What a scan found, as byte offsets into Text; they hold only until Text changes. The scan stops
// at the key, so SectionEnd is complete only when KeyFound is false, the one case in which it is
// used.
struct TIniFile::TEntry
{
    bool SectionFound = false;
    bool KeyFound = false;
    // The value's text within Text, surrounding blanks excluded.
    std::size_t ValueBegin = 0;
    std::size_t ValueEnd = 0;
    // Just past the last non-blank line of the first matching section: where a new key goes.
    std::size_t SectionEnd = 0;
};

namespace
{
// The line feed is left out because lines are already cut at it. The carriage return is in, so
// trimming a line that ends with "\r\n" also drops its "\r".
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Narrows the range [begin, end) in place. The end moves first, so a range of blanks alone
// collapses onto its original begin, and an empty range stays as it is.
void Trim(const std::string &text, std::size_t &begin, std::size_t &end)
{
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
}

// Folds A to Z only, whatever the locale; the bytes of a UTF-8 name beyond ASCII must match
// exactly.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string &text, std::size_t begin, std::size_t end, const std::string &name)
{
    if (end - begin != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (LowerAscii(text[begin + i]) != LowerAscii(name[i]))
            return false;
    return true;
}

// Searches [begin, end) only, so a character on a later line is never taken for one on this line.
// The result is an offset from the start of text, not from begin.
std::size_t FindIn(const std::string &text, char c, std::size_t begin, std::size_t end)
{
    const void *found = std::memchr(text.data() + begin, c, end - begin);
    return found == nullptr ? std::string::npos : static_cast<const char *>(found) - text.data();
}

// Some editors begin a UTF-8 file with a byte-order mark; it is kept in the file and skipped in reading.
std::size_t ByteOrderMarkSize(const std::string &text)
{
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

// Expects a non-empty text. "a=1\n" gives false, "a=1\n\n" gives true; a last line holding only
// blanks counts as blank too.
bool EndsWithBlankLine(const std::string &text)
{
    // text ends with a line break; look at the line before it.
    const std::size_t last = text.size() - 1;
    // For a text of a single line break, last - 1 would wrap round to the largest offset and the
    // search would find that same break; the whole line is taken from offset 0 instead.
    const std::size_t previous = last == 0 ? std::string::npos : text.rfind('\n', last - 1);
    std::size_t begin = previous == std::string::npos ? 0 : previous + 1;
    std::size_t end = last;
    Trim(text, begin, end);
    return begin == end;
}

// The file a write replaces: the file itself, or the file a symbolic link in its place points to.
std::string WriteTarget(const std::string &fileName)
{
    struct stat st;
    if (lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    {
        // realpath allocates the result, hence the free. It fails for a link that leads nowhere,
        // and then the link's own path is returned.
        if (char *resolved = realpath(fileName.c_str(), nullptr))
        {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return fileName;
}

// An empty range is not a number, so a name with nothing before or after its second dash is not
// taken for a temporary file.
bool AllDigits(const std::string &text, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return false;
    for (std::size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// A writer killed between creating its temporary file and the rename leaves "<target>.tmp-<pid>-<n>" behind.
// Those of processes that no longer exist are removed; a live writer's file is left alone.
void RemoveStaleTemporaries(const std::string &target)
{
    // "conf/system.ini" gives the folder "conf/" and the prefix "system.ini.tmp-"; a name without
    // a slash is looked for in the current folder.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent *entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Only the exact form digits, dash, digits is accepted, as in "system.ini.tmp-1234-0". At
        // most nine digits are taken for the process number, since 999999999 still fits a 32-bit
        // pid_t.
        const std::size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos || !AllDigits(name, prefix.size(), dash) ||
            !AllDigits(name, dash + 1, name.size()) || dash - prefix.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
        // Signal 0 delivers nothing and only tests for the process. ESRCH alone proves it gone;
        // EPERM means it runs under another user. Zero and negative numbers would address process
        // groups, so they are excluded.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

} // namespace

TIniFile::TIniFile(std::string fileName) : FileNameValue(std::move(fileName))
{
    // Temporary files lie beside the file that is really replaced, so a link is resolved before
    // looking for them.
    RemoveStaleTemporaries(WriteTarget(FileNameValue));
    // Only a regular file is read, without waiting on a FIFO put in its place.
    std::string error;
    if (ReadRegularFile(FileNameValue, kMaxFileSize, Text, error))
        return;
    // A missing file may be created by a later write. After any other failure the contents are
    // unknown, and a write would replace them with little more than the new key. errno is tested
    // before logging can change it.
    Writable = errno == ENOENT;
    if (!Writable)
        LogLine("settings: cannot read " + FileNameValue + " (" + error + "); it is left untouched");
}

// The first matching key wins, even if it stands in a later section of the same name. In "[a]\nx =
// 1\n" the equals sign is at offset 6, and the value x runs from 8 to 9. Comment lines get no
// special treatment: ";x=1" simply has the key ";x".
TIniFile::TEntry TIniFile::Find(const std::string &section, const std::string &key) const
{
    TEntry entry;
    bool inSection = false;
    bool inFirstSection = false;
    std::size_t pos = ByteOrderMarkSize(Text);
    while (pos < Text.size())
    {
        const std::size_t newline = FindIn(Text, '\n', pos, Text.size());
        const std::size_t lineEnd = newline == std::string::npos ? Text.size() : newline;
        const std::size_t next = newline == std::string::npos ? Text.size() : newline + 1;
        std::size_t begin = pos;
        std::size_t end = lineEnd;
        Trim(Text, begin, end);
        pos = next;
        // Blank lines do not move SectionEnd, so a new key lands before the empty lines that
        // separate two sections.
        if (begin == end)
            continue;
        if (Text[begin] == '[')
        {
            const std::size_t close = FindIn(Text, ']', begin, end);
            // A line that opens with a bracket but never closes it falls through and is treated as
            // an ordinary line.
            if (close != std::string::npos)
            {
                std::size_t nameBegin = begin + 1;
                std::size_t nameEnd = close;
                Trim(Text, nameBegin, nameEnd);
                inSection = SameName(Text, nameBegin, nameEnd, section);
                // A repeated section is still searched for the key, but only the first one decides
                // where a new key goes.
                inFirstSection = inSection && !entry.SectionFound;
                if (inFirstSection)
                {
                    entry.SectionFound = true;
                    entry.SectionEnd = next;
                }
                continue;
            }
        }
        if (inFirstSection)
            entry.SectionEnd = next;
        if (!inSection)
            continue;
        const std::size_t equals = FindIn(Text, '=', begin, end);
        if (equals == std::string::npos)
            continue;
        std::size_t keyEnd = equals;
        Trim(Text, begin, keyEnd);
        if (!SameName(Text, begin, keyEnd, key))
            continue;
        entry.KeyFound = true;
        entry.ValueBegin = equals + 1;
        entry.ValueEnd = end;
        // For "x=" the range is empty and sits just after the equals sign, so a replacement there
        // becomes an insertion.
        Trim(Text, entry.ValueBegin, entry.ValueEnd);
        return entry;
    }
    return entry;
}

bool TIniFile::ValueExists(const std::string &section, const std::string &key) const
{
    return Find(section, key).KeyFound;
}

std::string TIniFile::ReadString(const std::string &section, const std::string &key,
                                 const std::string &defaultValue) const
{
    const TEntry entry = Find(section, key);
    // A key present with nothing after its equals sign yields an empty string, not the default.
    if (!entry.KeyFound)
        return defaultValue;
    return Text.substr(entry.ValueBegin, entry.ValueEnd - entry.ValueBegin);
}

namespace
{
// One line of Text: where it starts and ends (without its line break), its trimmed content and where the
// next line starts.
struct TLine
{
    std::size_t Begin, End, Next;
};

TLine LineAt(const std::string &text, std::size_t pos)
{
    // Expects pos inside the text. Next is then always beyond pos, and equals the text's size on a
    // last line without a break, which ends the callers' loops.
    const std::size_t newline = FindIn(text, '\n', pos, text.size());
    TLine line{pos, newline == std::string::npos ? text.size() : newline,
               newline == std::string::npos ? text.size() : newline + 1};
    Trim(text, line.Begin, line.End);
    return line;
}

// True for a "[name]" line; nameBegin and nameEnd then frame the trimmed name.
bool IsSectionLine(const std::string &text, const TLine &line, std::size_t &nameBegin, std::size_t &nameEnd)
{
    if (line.Begin == line.End || text[line.Begin] != '[')
        return false;
    const std::size_t close = FindIn(text, ']', line.Begin, line.End);
    if (close == std::string::npos)
        return false;
    nameBegin = line.Begin + 1;
    nameEnd = close;
    Trim(text, nameBegin, nameEnd);
    return true;
}
} // namespace

// Unlike Find, this does not stop at a match: repeated sections are joined and a key given twice
// appears twice.
std::vector<std::pair<std::string, std::string>> TIniFile::SectionValues(const std::string &section) const
{
    std::vector<std::pair<std::string, std::string>> values;
    bool inSection = false;
    for (std::size_t pos = ByteOrderMarkSize(Text); pos < Text.size();)
    {
        const TLine line = LineAt(Text, pos);
        pos = line.Next;
        std::size_t nameBegin = 0;
        std::size_t nameEnd = 0;
        if (IsSectionLine(Text, line, nameBegin, nameEnd))
        {
            inSection = SameName(Text, nameBegin, nameEnd, section);
            continue;
        }
        const std::size_t equals = inSection ? FindIn(Text, '=', line.Begin, line.End) : std::string::npos;
        if (equals == std::string::npos)
            continue;
        std::size_t keyBegin = line.Begin;
        std::size_t keyEnd = equals;
        Trim(Text, keyBegin, keyEnd);
        std::size_t valueBegin = equals + 1;
        std::size_t valueEnd = line.End;
        Trim(Text, valueBegin, valueEnd);
        values.emplace_back(Text.substr(keyBegin, keyEnd - keyBegin),
                            Text.substr(valueBegin, valueEnd - valueBegin));
    }
    return values;
}

// Copies the text line by line, leaving out what stood in the section, its comments and blank
// lines included. The first matching header keeps its spelling and is followed by the new body.
// With y=2, "[a]\nx=1\n\n[b]\n" becomes "[a]\ny=2\n\n[b]\n".
bool TIniFile::WriteSection(const std::string &section,
                            const std::vector<std::pair<std::string, std::string>> &values)
{
    if (!Writable)
        return false;
    const std::string eol = LineEnd();
    std::string body;
    for (const auto &[key, value] : values)
        body += key + "=" + value + eol;
    const std::size_t start = ByteOrderMarkSize(Text);
    std::string text = Text.substr(0, start);
    bool written = false;
    bool skipping = false;
    bool afterBody = false;
    for (std::size_t pos = start; pos < Text.size();)
    {
        const TLine line = LineAt(Text, pos);
        std::string raw = Text.substr(pos, line.Next - pos);
        pos = line.Next;
        std::size_t nameBegin = 0;
        std::size_t nameEnd = 0;
        if (IsSectionLine(Text, line, nameBegin, nameEnd))
        {
            // Each header decides anew, so later sections of the same name are dropped with their
            // headers, while lines before the first header are kept.
            skipping = SameName(Text, nameBegin, nameEnd, section);
            if (skipping && !written)
            {
                // The header may be the file's last line without a break; the first key would
                // otherwise be joined to it.
                if (raw.back() != '\n')
                    raw += eol;
                text += raw + body;
                written = true;
                afterBody = true;
            }
            // One blank line between the new body and the section after it.
            if (!skipping && afterBody && !EndsWithBlankLine(text))
                text += eol;
            // Only the section directly after the new body gets the added blank line; spacing
            // further down stays as it was.
            if (!skipping)
                afterBody = false;
        }
        if (!skipping)
            text += raw;
    }
    if (!written)
    {
        // Sizes are compared with start so that a file holding only a byte-order mark counts as
        // empty and gets no leading blank line.
        if (text.size() > start && text.back() != '\n')
            text += eol;
        if (text.size() > start && !EndsWithBlankLine(text))
            text += eol;
        text += "[" + section + "]" + eol + body;
    }
    if (!Save(text))
        return false;
    Text = std::move(text);
    return true;
}

// A text without a line break gets "\n". The test for newline > 0 keeps the look at the preceding
// byte inside the text.
const char *TIniFile::LineEnd() const
{
    // New lines follow the file's own line ends, judged by its first line.
    const std::size_t newline = Text.find('\n');
    return newline != std::string::npos && newline > 0 && Text[newline - 1] == '\r' ? "\r\n" : "\n";
}

bool TIniFile::WriteString(const std::string &section, const std::string &key, const std::string &value)
{
    if (!Writable)
        return false;
    const TEntry entry = Find(section, key);
    const std::string eol = LineEnd();
    std::string text = Text;
    // Only the value's own bytes change: setting 70 turns "Volume =  50  " into "Volume =  70  ",
    // and a "\r" at the line's end stays.
    if (entry.KeyFound)
        text.replace(entry.ValueBegin, entry.ValueEnd - entry.ValueBegin, value);
    else if (entry.SectionFound)
    {
        std::string line;
        // When the section ends the file without a break, one goes in first: adding y=2 to
        // "[a]\nx=1" gives "[a]\nx=1\ny=2\n".
        if (entry.SectionEnd > 0 && text[entry.SectionEnd - 1] != '\n')
            line = eol;
        line += key + "=" + value + eol;
        text.insert(entry.SectionEnd, line);
    }
    else
    {
        const std::size_t start = ByteOrderMarkSize(text);
        if (text.size() > start && text.back() != '\n')
            text += eol;
        // One blank line between sections.
        if (text.size() > start && !EndsWithBlankLine(text))
            text += eol;
        text += "[" + section + "]" + eol + key + "=" + value + eol;
    }
    // Text is replaced only after a successful save, so a refused value is not read back later as
    // if it were stored.
    if (!Save(text))
        return false;
    Text = std::move(text);
    return true;
}

bool TIniFile::Save(const std::string &text) const
{
    // Write through a symbolic link rather than replace the link with a plain file.
    const std::string target = WriteTarget(FileNameValue);
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    // Only a missing file may be created. Any other failure, such as a folder that cannot be
    // searched, leaves it unknown what is there, so nothing is written.
    if (!exists && errno != ENOENT)
        return false;
    if (exists)
    {
        // A folder, FIFO or device under this name is refused rather than replaced by a plain
        // file.
        if (!S_ISREG(st.st_mode))
            return false;
        // rename() needs only the folder's permission; a read-only file must stay unwritten.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
    }

    // st is filled only when stat succeeded, so the mode is taken from it only for an existing
    // file.
    return ReplaceFileContents(target, text.data(), text.size(), exists, exists ? st.st_mode : 0);
}
