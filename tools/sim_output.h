#pragma once

#include <string>

// One output file of pinclimb-sim ("-" is the standard output), opened before the run so that a bad path is
// reported at once. Writes are buffered and checked; after the first failure the output takes no more and
// keeps the reason.
class TSimOutput
{
  public:
    TSimOutput() = default;
    ~TSimOutput();
    TSimOutput(const TSimOutput &) = delete;
    TSimOutput &operator=(const TSimOutput &) = delete;

    // Opens path for writing (links followed, devices and pipes written as they are, a folder refused);
    // false with the reason in Error().
    bool Open(const std::string &path);
    bool IsOpen() const
    {
        return Fd >= 0;
    }
    void Write(const std::string &text);
    // Marks the output as not written completely, for a reason found by the caller.
    void Fail(const std::string &reason);
    // Writes what is buffered and closes the file (the standard output is only flushed); false when any
    // write or the close failed.
    bool Close();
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

    std::string PathValue;
    int Fd = -1;
    bool IsStandardOutput = false;
    std::string Buffer;
    std::string ErrorValue;
};
