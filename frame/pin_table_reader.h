#pragma once

#include "table/pin_table_file.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Reading and checking table files off the frame loop: a 1 MB file takes a good part of a second to parse and
// check, which a frame must never wait for. The work runs on a worker thread and hands back plain data; the
// loop looks once an update whether it is done and takes it up then.

// What a read gives back to the loop: everything the loop needs, nothing shared with the worker.
struct TTableRead
{
    bool Loaded = false;
    TTableDesc Table;
    // The name the table is looked up by (a switch), or the file read (a reload).
    std::string Name;
    std::string Path;
    // False for the built-in table itself, true for any table read from a file.
    bool FromFile = true;
    // Lines for the log, in the order the worker met them (the log is written by the loop only).
    std::vector<std::string> Log;
    // Every fault of the file that did not load, as PATH:LINE:COLUMN: error: message.
    std::vector<std::string> Errors;
};

// Set by the simulator: the update that looks for a read waits for it, so that a scripted run switches or
// reloads on the same update every time. The game leaves it off: its frames never wait.
extern bool TableReadsWait;

// One read at a time. The worker touches only the work's own copies and this object's result, so the loop's
// state needs no lock; the result is published by the worker's last store and taken after its join.
class TTableReader
{
  public:
    TTableReader() = default;
    ~TTableReader();
    TTableReader(const TTableReader &) = delete;
    TTableReader &operator=(const TTableReader &) = delete;

    // Runs work on a worker thread; false, and nothing started, while the last read is still going on or not
    // taken up yet. An exception of the work (a file too big for the memory left) becomes an error of the
    // read. A work that reads several files looks at stop between them and gives up once it is set (Stop).
    bool Start(std::function<TTableRead(const std::atomic<bool> &stop)> work);
    // True from Start until the result is taken (or dropped by Stop).
    bool Busy() const;
    // The result once the worker has finished (it is joined then, which no longer waits); nothing before,
    // unless TableReadsWait is set, when a read going on is waited for.
    std::optional<TTableRead> Take();
    // Asks a read going on to stop, waits for it and drops its result: at the end of the game. The wait is
    // for the file being read at most (a regular file of bounded size).
    void Stop();

  private:
    std::thread Worker;
    std::atomic<bool> Done{false};
    std::atomic<bool> StopAsked{false};
    bool Pending = false;
    TTableRead Result;
};
