#pragma once

#include <string>
#include <sys/stat.h>

// One output file of pinclimb-sim ("-" is the standard output), opened before the run so that a bad path is
// reported at once. Writes are buffered and checked; after the first failure the output takes no more and
// keeps the reason. A regular file (or a name not yet taken) is written under a temporary name beside it and
// renamed over it only when whole, so a run that fails or is interrupted leaves the last one as it was.
class TSimOutput
{
  public:
    TSimOutput() = default;
    ~TSimOutput();
    TSimOutput(const TSimOutput &) = delete;
    TSimOutput &operator=(const TSimOutput &) = delete;

    // Opens path for writing (links followed, devices and pipes written as they are, as is anything under
    // /dev/ or /proc/, a folder refused); false with the reason in Error(). A file that cannot be replaced
    // (read-only) is refused here.
    bool Open(const std::string &path);
    bool IsOpen() const
    {
        return Fd >= 0;
    }
    void Write(const std::string &text);
    // Marks the output as not written completely, for a reason found by the caller.
    void Fail(const std::string &reason);
    // Writes what is buffered and closes the file (the standard output is only flushed), then puts a file in
    // place of path; false when any write, the close or the rename failed (the temporary file is then
    // removed and path left as it was).
    bool Close();
    // Closes the output without putting anything in place of path (what went to a device or the standard
    // output stays sent).
    void Discard();
    const std::string &Path() const
    {
        return PathValue;
    }
    const std::string &Error() const
    {
        return ErrorValue;
    }

  private:
    void Flush();

    // Opens a temporary file to replace target (existing: its state, or null for a new name).
    bool OpenReplacement(const std::string &target, const struct stat *existing);
    void DropTemporary();

    std::string PathValue;
    // The file the temporary one replaces (a link's target), the temporary one and its cleanup slot.
    std::string Target, Temporary;
    int TemporarySlot = -1;
    int Fd = -1;
    bool IsStandardOutput = false;
    std::string Buffer;
    std::string ErrorValue;
};
