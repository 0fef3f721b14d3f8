#include "frame/pin_table_choice.h"

#include "engine/eng_file.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

namespace
{
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Control bytes shown as escapes, so that a title or a file name stays on its line.
std::string Printable(std::string_view text)
{
    std::string out;
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
        {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
        else
            out += c;
    }
    return out;
}

// Columns are counted in characters, not bytes, so that titles in any language line up.
size_t Width(std::string_view text)
{
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(const std::string &text, size_t width)
{
    return text + std::string(width - std::min(width, Width(text)), ' ');
}

bool SameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

std::vector<std::string> TableNamesIn(const std::string &folder, size_t limit, size_t &notListed)
{
    // The first names in order are kept, so that a bounded list is the same on every run whatever the order
    // of the folder's entries: a heap of the limit smallest so far.
    std::vector<std::string> names;
    notListed = 0;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent *entry = readdir(dir))
    {
        const std::string_view file = entry->d_name;
        if (file.size() <= 5 || file.substr(file.size() - 5) != ".toml")
            continue;
        const std::string_view name = file.substr(0, file.size() - 5);
        if (!IsTableName(name))
            continue;
        if (names.size() < limit)
        {
            names.emplace_back(name);
            std::push_heap(names.begin(), names.end());
            continue;
        }
        ++notListed;
        if (limit == 0 || name >= names.front())
            continue;
        std::pop_heap(names.begin(), names.end());
        names.back() = name;
        std::push_heap(names.begin(), names.end());
    }
    closedir(dir);
    std::sort_heap(names.begin(), names.end());
    return names;
}

std::vector<std::string> TableNamesIn(const std::string &folder, size_t limit, bool &more)
{
    size_t notListed = 0;
    std::vector<std::string> names = TableNamesIn(folder, limit, notListed);
    more = more || notListed > 0;
    return names;
}

std::vector<std::string> TableFolders(const TProgramPaths &paths, const std::string &exeDir,
                                      const std::string &programName, const TEnvironmentLookup &environment)
{
    if (paths.Mode == TPathMode::Portable)
        return {WithSlash(exeDir) + "data/tables/"};
    std::vector<std::string> folders;
    const char *dataHome = environment("XDG_DATA_HOME");
    const char *home = environment("HOME");
    // Relative values are ignored, as the XDG rules ask.
    if (dataHome != nullptr && dataHome[0] == '/')
        folders.push_back(WithSlash(dataHome) + programName + "/tables/");
    else if (home != nullptr && home[0] == '/')
        folders.push_back(WithSlash(home) + ".local/share/" + programName + "/tables/");
    const std::string data =
        paths.DataDir.empty() || paths.DataDir[0] == '/' ? paths.DataDir : WithSlash(exeDir) + paths.DataDir;
    folders.push_back(WithSlash(data) + "tables/");
    return folders;
}

bool IsTablePath(std::string_view argument)
{
    return argument.find('/') != std::string_view::npos ||
           (argument.size() >= 5 && argument.substr(argument.size() - 5) == ".toml");
}

std::string FindTableFile(const std::string &name, const std::vector<std::string> &folders)
{
    for (const std::string &folder : folders)
    {
        const std::string file = folder + name + ".toml";
        struct stat st;
        if (lstat(file.c_str(), &st) == 0)
            return file;
    }
    return "";
}

TTableChoice ChooseTable(const std::string &argument, const std::vector<std::string> &folders)
{
    TTableChoice choice;
    std::string path = argument;
    if (!IsTablePath(argument))
    {
        if (!IsTableName(argument))
        {
            choice.Unreadable = Printable(argument);
            choice.Unreadable.insert(0, 1, '`');
            choice.Unreadable +=
                "` is neither a table name (1 to 40 characters of a-z, 0-9, - and _) nor a path "
                "(with a / or ending in .toml)";
            return choice;
        }
        // The shipped folder (the last) holds the built-in table's own file, compiled into the program: the
        // built-in name reads no file from there, so a broken data folder cannot take the default table away.
        // A user's folder may still hold a table of that name.
        const bool builtIn = argument == kBuiltInTableName;
        path = FindTableFile(argument, builtIn && !folders.empty()
                                           ? std::vector<std::string>(folders.begin(), folders.end() - 1)
                                           : folders);
        if (path.empty() && builtIn)
        {
            choice.Path = "built-in";
            choice.Table = BuiltInTable();
            choice.Remember = argument;
            return choice;
        }
        if (path.empty())
        {
            std::string where;
            for (const std::string &folder : folders)
                where += (where.empty() ? "" : ", ") + Printable(folder);
            choice.Unreadable = "no table named `" + argument + "` in " + where;
            return choice;
        }
    }
    choice.Path = path;
    bool unreadable = false;
    TTableLoad load = LoadTableFile(path, unreadable);
    if (unreadable)
    {
        choice.Unreadable = FormatTableError(path, load.Errors.front());
        return choice;
    }
    for (const TTableError &error : load.Errors)
        choice.Errors.push_back(FormatTableError(path, error));
    for (const TTableError &error : load.CheckErrors)
        choice.CheckErrors.push_back(FormatTableError(path, error));
    if (!choice.Errors.empty())
        return choice;
    choice.Table = std::move(load.Table);
    if (!IsTablePath(argument))
        choice.Remember = argument;
    else if (SameFile(FindTableFile(choice.Table.Name, folders), path))
        choice.Remember = choice.Table.Name;
    return choice;
}

namespace
{
// At most this many characters of a description's first line are listed.
constexpr size_t kListedDescription = 60;

// What a list line adds after the file for the words of sharing: "  by AUTHOR  version V  DESCRIPTION", each
// only when the table has it; the description's first line, cut to kListedDescription characters.
std::string SharingWords(const TTableDesc &table)
{
    std::string words;
    if (!table.Author.empty())
        words += "  by " + table.Author;
    if (!table.Version.empty())
        words += "  version " + table.Version;
    std::string description = table.Description.substr(0, table.Description.find('\n'));
    bool cut = description.size() < table.Description.size();
    size_t letters = 0, end = 0;
    for (; end < description.size(); ++end)
        if ((static_cast<unsigned char>(description[end]) & 0xC0) != 0x80 && letters++ == kListedDescription)
            break;
    cut = cut || end < description.size();
    description.resize(end);
    if (!description.empty())
        words += "  " + description + (cut ? "..." : "");
    return words;
}

struct TListedFile
{
    std::string Title, Words;
};

// The title column of a table file: its title, or its first fault when it does not load; and its words of
// sharing.
TListedFile ListedTitle(const std::string &path, const std::string &name)
{
    bool unreadable = false;
    const TTableLoad load = LoadTableFile(path, unreadable);
    std::string title;
    if (!load.Errors.empty())
    {
        const TTableError &first = load.Errors.front();
        title = "(broken: ";
        if (first.Line != 0)
            title.append(std::to_string(first.Line))
                .append(":")
                .append(std::to_string(first.Column))
                .append(": ");
        title.append(first.Message).append(")");
        return {title, ""};
    }
    title = load.Table.Title.empty() ? "-" : load.Table.Title;
    if (load.Table.Name != name)
        title += " (its name is `" + load.Table.Name + "`)";
    return {title, SharingWords(load.Table)};
}

// Whether the shipped folder's file of the built-in table's name: the built-in table's own source.
bool IsBuiltInSource(const std::string &name, const std::string &folder,
                     const std::vector<std::string> &folders)
{
    return name == kBuiltInTableName && folder == folders.back();
}
} // namespace

std::vector<std::string> SameNamedTables(const std::string &name, const std::vector<std::string> &folders)
{
    std::vector<std::string> found;
    for (const std::string &folder : folders)
    {
        const std::string file = folder + name + ".toml";
        struct stat st;
        if (!IsBuiltInSource(name, folder, folders) && lstat(file.c_str(), &st) == 0)
            found.push_back(Printable(file));
    }
    if (name == kBuiltInTableName)
        found.push_back("built-in");
    return found;
}

std::string SharedNameNote(const std::string &name, const std::vector<std::string> &folders)
{
    if (!IsTableName(name))
        return "";
    const std::vector<std::string> found = SameNamedTables(name, folders);
    if (found.size() < 2)
        return "";
    std::string note = "table: " + std::to_string(found.size()) + " tables are named `" + name +
                       "`: " + found.front() + " plays; not played:";
    for (size_t i = 1; i < found.size(); ++i)
        note += (i == 1 ? " " : ", ") + found[i];
    return note;
}

std::string SharedNameWarning(const std::string &path, const std::string &name,
                              const std::vector<std::string> &folders)
{
    if (!IsTableName(name))
        return "";
    // The folders' files of the name in the order of the lookup; the built-in table is left out, as a file
    // other than its own taking its name is already an error of the check, and so is a copy of the checked
    // file's own text (a build's copy of a shipped table), which plays the same.
    std::vector<std::string> found;
    bool checkedFirst = false;
    std::string text, other, error;
    const bool readable = ReadRegularFile(path, kMaxTableFileBytes, text, error);
    for (const std::string &folder : folders)
    {
        const std::string file = folder + name + ".toml";
        struct stat st;
        if (IsBuiltInSource(name, folder, folders) || lstat(file.c_str(), &st) != 0)
            continue;
        if (SameFile(file, path) ||
            (readable && ReadRegularFile(file, kMaxTableFileBytes, other, error) && other == text))
            checkedFirst = checkedFirst || found.empty();
        else
            found.push_back(Printable(file));
    }
    if (found.empty())
        return "";
    std::string warning = "two tables found under one name: `" + name + "` is also the name of ";
    for (size_t i = 0; i < found.size(); ++i)
        warning += (i == 0 ? "" : ", ") + found[i];
    warning += checkedFirst ? "; `--table " + name + "` plays this file"
                            : "; `--table " + name + "` plays " + found.front() + ", not this file";
    return warning;
}

std::vector<std::string> ListTables(const std::vector<std::string> &folders)
{
    struct TListed
    {
        std::string Title;
        std::string Where;
        std::string Words;
    };
    // Every table found under a name, the one that plays first.
    std::map<std::string, std::vector<TListed>> tables;
    std::vector<std::string> notes;
    for (const std::string &folder : folders)
    {
        size_t notListed = 0;
        for (const std::string &name : TableNamesIn(folder, kMaxListedTables, notListed))
        {
            if (IsBuiltInSource(name, folder, folders))
                continue;
            const std::string path = folder + name + ".toml";
            const TListedFile listed = ListedTitle(path, name);
            tables[name].push_back({Printable(listed.Title), Printable(path), Printable(listed.Words)});
        }
        if (notListed > 0)
            notes.push_back("(" + std::to_string(notListed) + " more table files in " + Printable(folder) +
                            " are not listed)");
    }
    // The built-in table is played by its name only when no user's file has taken it.
    tables[kBuiltInTableName].push_back(
        {Printable(BuiltInTable().Title), "built-in", Printable(SharingWords(BuiltInTable()))});
    size_t nameWidth = 0, titleWidth = 0;
    const std::string hidden = "(not played: the table above has its name)";
    for (const auto &[name, found] : tables)
    {
        nameWidth = std::max(nameWidth, name.size());
        titleWidth = std::max(titleWidth, Width(found.front().Title));
        if (found.size() > 1)
            titleWidth = std::max(titleWidth, Width(hidden));
    }
    std::vector<std::string> lines;
    for (const auto &[name, found] : tables)
        for (size_t i = 0; i < found.size(); ++i)
            lines.push_back(Padded(name, nameWidth) + "  " +
                            Padded(i == 0 ? found[i].Title : hidden, titleWidth) + "  " + found[i].Where +
                            found[i].Words);
    lines.insert(lines.end(), notes.begin(), notes.end());
    return lines;
}
