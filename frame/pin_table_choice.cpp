#include "frame/pin_table_choice.h"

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

// The names of the "<name>.toml" entries of a folder, at most limit of them; none for a folder that cannot be
// read (missing, not a folder).
std::vector<std::string> TableNamesIn(const std::string &folder, size_t limit, bool &more)
{
    std::vector<std::string> names;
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
        if (names.size() == limit)
        {
            more = true;
            break;
        }
        names.emplace_back(name);
    }
    closedir(dir);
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

std::vector<std::string> ListTables(const std::vector<std::string> &folders)
{
    struct TListed
    {
        std::string Title;
        std::string Where;
    };
    std::map<std::string, TListed> tables;
    size_t budget = kMaxListedTables;
    bool more = false;
    for (const std::string &folder : folders)
    {
        for (const std::string &name : TableNamesIn(folder, budget, more))
        {
            if (tables.count(name) != 0 || (name == kBuiltInTableName && folder == folders.back()))
                continue;
            --budget;
            const std::string path = folder + name + ".toml";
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
            }
            else
            {
                title = load.Table.Title.empty() ? "-" : load.Table.Title;
                if (load.Table.Name != name)
                    title += " (its name is `" + load.Table.Name + "`)";
            }
            tables[name] = {Printable(title), Printable(path)};
        }
        if (more)
            break;
    }
    if (tables.count(kBuiltInTableName) == 0)
        tables[kBuiltInTableName] = {Printable(BuiltInTable().Title), "built-in"};
    size_t nameWidth = 0, titleWidth = 0;
    for (const auto &[name, listed] : tables)
    {
        nameWidth = std::max(nameWidth, name.size());
        titleWidth = std::max(titleWidth, Width(listed.Title));
    }
    std::vector<std::string> lines;
    for (const auto &[name, listed] : tables)
        lines.push_back(Padded(name, nameWidth) + "  " + Padded(listed.Title, titleWidth) + "  " +
                        listed.Where);
    if (more)
        lines.push_back("(more than " + std::to_string(kMaxListedTables) +
                        " table files; the rest are not listed)");
    return lines;
}
