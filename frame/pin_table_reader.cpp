/*
 * Runs one piece of work on a thread and hands its result back to the calling side. Start resets
 * the flags and the result, the worker fills Result and then sets Done, and Take joins the worker
 * and moves the result out. Pending is touched by the calling side only.
 */
#include "frame/pin_table_reader.h"

#include "engine/eng_threads.h"

#include <exception>
#include <system_error>
#include <utility>

bool TableReadsWait = false;

TTableReader::~TTableReader()
{
    Stop();
}

bool TTableReader::Start(std::function<TTableRead(const std::atomic<bool> &stop)> work)
{
    if (Busy())
        return false;
    Done.store(false, std::memory_order_relaxed);
    StopAsked.store(false, std::memory_order_relaxed);
    Result = TTableRead{};
    Pending = true;
    auto run = [this, work = std::move(work)] {
        TTableRead read;
        try
        {
            read = work(StopAsked);
        }
        catch (const std::exception &error)
        {
            read = TTableRead{};
            read.Errors.push_back(std::string("table: the read failed: ") + error.what());
        }
        Result = std::move(read);
        // The release pairs with the acquire in Take: a caller that sees true also sees the whole
        // Result.
        Done.store(true, std::memory_order_release);
    };
    // Without threads (the web build) the read is done here, at once.
    if (!WorkerThreadsAvailable())
    {
        run();
        return true;
    }
    try
    {
        // The thread gets a copy of run, so the original still holds the work if no thread can be
        // made.
        Worker = std::thread(run);
    }
    catch (const std::system_error &)
    {
        // No thread to be had (at the process's limit): the read is done here, once, rather than lost.
        run();
    }
    return true;
}

bool TTableReader::Busy() const
{
    return Pending;
}

std::optional<TTableRead> TTableReader::Take()
{
    if (!Pending)
        return std::nullopt;
    if (TableReadsWait && Worker.joinable())
        Worker.join();
    if (!Done.load(std::memory_order_acquire))
        return std::nullopt;
    if (Worker.joinable())
        Worker.join();
    Pending = false;
    return std::move(Result);
}

void TTableReader::Stop()
{
    // Set before the join, so that work which looks at the flag can give up early instead of
    // reading on.
    StopAsked.store(true, std::memory_order_relaxed);
    if (Worker.joinable())
        Worker.join();
    Pending = false;
    Result = TTableRead{};
}
