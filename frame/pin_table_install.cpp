/*
 * Checks a table file and puts a copy of it, under the table's own name, into the first folder
 * given. The text is read once, and those same bytes are checked, written and compared with an
 * entry already at the target. The first step that fails ends the call, and no folder or file is
 * created before the table has passed its check.
 */
#include "frame/pin_table_install.h"

#include "engine/eng_file.h"
#include "engine/eng_paths.h"
#include "frame/pin_table_choice.h"
#include "table/pin_table_file.h"
#include "table/pin_table_text.h"
#include "table/pin_table_warnings.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

TTableInstall InstallTable(const std::string &file, const std::vector<std::string> &folders)
{
    TTableInstall result;
    const std::string shown = EscapeControls(file);
    // Adds the reason after the lines already in Err and returns a copy of result, whose Status is
    // still 1.
    const auto refuse = [&](const std::string &why) {
        result.Err.push_back("pinclimb: --install-table: " + why);
        return result;
    };
    std::string text, error;
    if (!ReadRegularFile(file, kMaxTableFileBytes, text, error))
        return refuse("cannot read " + shown + ": " + error);
    const TTableLoad load = LoadTableText(text);
    for (const std::vector<TTableError> *errors : {&load.Errors, &load.CheckErrors})
        for (const TTableError &e : *errors)
            result.Err.push_back(FormatTableError(file, e));
    // Up to here Err holds only load and check errors. The warnings must be added after this test,
    // or a mere warning would refuse the table.
    if (!result.Err.empty())
        return refuse(shown + " is not installed: it does not pass the check");
    const std::string &name = load.Table.Name;
    if (name == kBuiltInTableName)
        return refuse(shown + " is not installed: its name `" + name +
                      "` is the built-in table's; give it a name of its own");
    for (const TTableError &warning : TableWarnings(load.Table, text))
        result.Err.push_back(FormatTableWarning(file, warning));
    if (folders.empty())
        return refuse("no tables folder to install into");
    const std::string &folder = folders.front();
    // No separator is added, so the folder must end in a slash: "tables/" and "loop" give
    // "tables/loop.toml".
    const std::string target = folder + name + ".toml";
    if (!CreateFolders(folder, error))
        return refuse("cannot create the tables folder " + EscapeControls(folder) + ": " + error);
    const std::string shownTarget = EscapeControls(target);
    struct stat st;
    // lstat does not follow a symbolic link, so a link at the target counts as an entry and is
    // refused below, even when it points to a regular file.
    bool present = lstat(target.c_str(), &st) == 0;
    if (!present)
    {
        // Create-only: an entry that appears at the target meanwhile is never replaced.
        if (!ReplaceFileContents(target, text.data(), text.size(), false, 0, true))
        {
            if (errno != EEXIST)
                return refuse("cannot write " + shownTarget + ": " + std::strerror(errno));
            present = lstat(target.c_str(), &st) == 0;
        }
    }
    if (present)
    {
        if (!S_ISREG(st.st_mode))
            return refuse(shownTarget +
                          " is already there and is not a regular file; remove it to install `" + name + "`");
        std::string installed;
        // Installing the same file twice succeeds; one differing byte refuses it, as does an entry
        // that cannot be read within the size limit.
        if (!ReadRegularFile(target, kMaxTableFileBytes, installed, error) || installed != text)
            return refuse("another table named `" + name + "` is already installed at " + shownTarget +
                          "; remove that file to replace it, or give this table another name");
        result.Out.push_back("table `" + name + "` is already installed at " + shownTarget +
                             "; play it with: pinclimb --table " + name);
    }
    else
        result.Out.push_back("installed table `" + name + "` at " + shownTarget +
                             "; play it with: pinclimb --table " + name);
    if (const std::string note = SharedNameNote(name, folders); !note.empty())
        result.Out.push_back(note);
    result.Status = 0;
    return result;
}
