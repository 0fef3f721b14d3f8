/*
 * Keeps the studio's work on disk: saving in place, saving under a new name, and a recovery copy
 * of unsaved text. The functions share the global Studio and ask the user nothing themselves; they
 * set its Ask flags and Status for other code to act on. WriteRecovery keeps the text,
 * ReadRecovery offers it in a later session, and a successful save removes it.
 */
#include "studio/pin_studio_saving.h"

#include "engine/eng_file.h"
#include "engine/eng_log.h"
#include "engine/eng_paths.h"
#include "frame/game.h"
#include "frame/ini_params.h"
#include "frame/pin_table_choice.h"
#include "studio/pin_studio_state.h"
#include "studio/pin_table_source.h"
#include "table/pin_table_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Must give the same result in each session, since it is how a recovery file is found again:
// changing a constant would leave earlier files unfound. Unsigned overflow simply wraps.
uint64_t Fnv1a(const std::string &text)
{
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}
} // namespace

// Beside the settings: one recovery file per table file, named by a hash of its path.
std::string RecoveryPathOf(const std::string &path)
{
    // With no slash rfind gives npos, and npos + 1 is 0, so the prefix is empty.
    const std::string prefix = SystemSettingsFile.substr(0, SystemSettingsFile.rfind('/') + 1);
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(path)));
    return SettingsPath(prefix + "studio-recovery-" + hash + ".toml");
}

// A recovery file is the table's path on its first line, then the text.
void WriteRecovery()
{
    const std::string &text = Studio->Table->Text();
    if (text == Studio->RecoveryWritten)
        return;
    const std::string contents = (Studio->Path.empty() ? "built-in" : Studio->Path) + "\n" + text;
    if (ReplaceFileContents(Studio->RecoveryPath, contents.data(), contents.size(), false, 0))
    {
        // RemoveRecovery empties it, so the log line comes once for each stretch of unsaved work,
        // not at each write.
        if (Studio->RecoveryWritten.empty())
            LogLine("studio: unsaved work kept in " + Studio->RecoveryPath);
        // Set only after a successful write, so a failed one is tried again at the next call.
        Studio->RecoveryWritten = text;
    }
    else
        LogLine("studio: the recovery file " + Studio->RecoveryPath +
                " is not written: " + std::strerror(errno));
}

void RemoveRecovery()
{
    std::remove(Studio->RecoveryPath.c_str());
    Studio->RecoveryWritten.clear();
}

void ReadRecovery()
{
    std::string contents, error;
    // Twice the table's limit leaves room for the path's line before the text.
    if (!ReadRegularFile(Studio->RecoveryPath, kMaxTableFileBytes * 2, contents, error))
        return;
    const size_t end = contents.find('\n');
    // Two paths can share a hash, so the path itself decides. The line compared must be built as
    // WriteRecovery builds it.
    if (end == std::string::npos ||
        contents.substr(0, end) != (Studio->Path.empty() ? "built-in" : Studio->Path))
        return;
    std::string text = contents.substr(end + 1);
    if (text == Studio->Table->Text())
        return;
    Studio->RecoveredText = std::move(text);
    Studio->AskRecover = true;
    LogLine("studio: unsaved work of an earlier session offered from " + Studio->RecoveryPath);
}

bool SaveTo(bool overwrite)
{
    switch (Studio->File.Save(Studio->Table->Text(), overwrite))
    {
    case TSaveResult::Saved:
        Studio->Table->MarkSaved();
        RemoveRecovery();
        Studio->Status = "saved " + Studio->File.Path();
        LogLine("studio: " + Studio->Status);
        return true;
    case TSaveResult::ChangedOnDisk:
        Studio->AskDiskChange = true;
        Studio->Status = "not saved: the file was changed by another program";
        LogLine("studio: " + Studio->File.Path() + " not saved: it was changed by another program");
        return false;
    case TSaveResult::Failed:
        Studio->Status = "not saved: " + Studio->File.Message();
        LogLine("studio: " + Studio->Status);
        return false;
    }
    return false;
}

void Save()
{
    if (Studio->Protected)
    {
        Studio->AskSaveAs = true;
        return;
    }
    SaveTo(false);
}

// The built-in or a shipped table saved as a new table into the user's tables folder.
void SaveAs(const std::string &name)
{
    if (!IsTableName(name) || TableLookupFolders.empty())
    {
        Studio->Status = "not saved: a table's name is 1 to 40 of a-z, 0-9, - and _";
        return;
    }
    const std::string folder = TableLookupFolders.front();
    std::string error;
    if (!CreateFolders(folder, error))
    {
        Studio->Status = "not saved: cannot create " + folder + ": " + std::strerror(errno);
        return;
    }
    const std::string path = folder + name + ".toml";
    TStudioFile file;
    // Opened to learn that nothing is there yet; the Save below, given no overwrite, also refuses
    // a file that appears in between.
    if (!file.Open(path) || !file.IsNew())
    {
        Studio->Status = "not saved: " + path + " exists; choose another name";
        return;
    }
    // The copy is a table of its own: its name is the new one, so its best scores stay apart.
    const std::string text = WithTableName(Studio->Table->Text(), name);
    Studio->File = std::move(file);
    if (Studio->File.Save(text) != TSaveResult::Saved)
    {
        Studio->Status = "not saved: " + Studio->File.Message();
        return;
    }
    // Must come before RecoveryPath changes: it deletes the file that path names, and the old
    // table's would be left behind.
    RemoveRecovery();
    Studio->Path = path;
    Studio->Protected = false;
    Studio->RecoveryPath = RecoveryPathOf(path);
    // The copy differs only in its name: the same items stay selected.
    const std::vector<size_t> selection = Studio->Table->Selection();
    Studio->Table->Reset(text);
    for (const size_t item : selection)
        if (item < Studio->Table->Items().size())
            Studio->Table->Select(item, true);
    // Comes after Reset, whose text is the very one Save wrote.
    Studio->Table->MarkSaved();
    Studio->Status = "saved as " + path;
    LogLine("studio: " + Studio->Status);
}
