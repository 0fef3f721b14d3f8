#pragma once

#include "studio/pin_balance_results.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <sys/types.h>
#include <vector>

// The balance panel's background run: the table as edited, played by the built-in player in pinclimb-sim as
// a child process on the other cores, from a private copy of its text. Everything happens in Update, which
// never waits, so the studio's frame loop calls it once a frame.

enum class TBalanceState : uint8_t
{
    Idle,    // no table given yet, or stopped
    Resting, // the table changed; the run starts once it has rested
    Running,
    Done,   // Results are of the table as it is
    Failed, // Error says why; the last good results stay
};

struct TBalanceSettings
{
    std::string Program; // pinclimb-sim; empty: the one beside the running program
    int64_t Games = 300;
    int Jobs = 0; // processes for the games; 0: the other cores (at least 1)
    std::chrono::milliseconds Rest{500};
    uint64_t Seed = 1;
    // The folder the private folders are made in; empty: $XDG_RUNTIME_DIR, else /tmp.
    std::string TempRoot;
};

// The pinclimb-sim beside the running program.
std::string BalanceProgramBeside();
// The cores but one, at least 1.
int OtherCores();

class TBalanceRun
{
  public:
    using TClock = std::chrono::steady_clock;

    explicit TBalanceRun(TBalanceSettings settings = {});
    // Stops everything: every child ended and reaped, every private folder removed.
    ~TBalanceRun();
    TBalanceRun(const TBalanceRun &) = delete;
    TBalanceRun &operator=(const TBalanceRun &) = delete;

    // The table's text as it is now (at now): a run in progress is ended, a new one starts once the text
    // has rested. The same text again changes nothing.
    void TableChanged(const std::string &text, TClock::time_point now);
    // Starts, watches and ends the children without waiting; call it once a frame.
    void Update(TClock::time_point now);
    // Ends the run in progress (and a run waiting to start) at once; the results stay.
    void Stop();

    TBalanceState State() const
    {
        return StateValue;
    }
    int64_t GamesDone() const
    {
        return Done;
    }
    int64_t GamesTotal() const
    {
        return Settings.Games;
    }
    // The last results read; HasResults is false before the first.
    bool HasResults() const
    {
        return Have;
    }
    const TBalanceResults &Results() const
    {
        return ResultsValue;
    }
    const std::string &Error() const
    {
        return ErrorValue;
    }
    // The child of the run in progress (-1: none) and its private folder, for the tests.
    pid_t Child() const
    {
        return Current.Pid;
    }
    const std::string &Folder() const
    {
        return Current.Folder;
    }
    // Children told to end and not yet reaped.
    size_t Ending() const
    {
        return Dying.size();
    }

  private:
    struct TChild
    {
        pid_t Pid = -1;
        std::string Folder;
        int Progress = -1;           // the read end of the progress pipe
        TClock::time_point Deadline; // of an ending child: when it is killed outright
    };
    void Start(TClock::time_point now);
    void ReadProgress();
    void Finished(int status);
    void TakeResults();
    void EndCurrent(TClock::time_point now);
    void Fail(const std::string &error);
    // Reaps child if it has ended (or waits for it with wait), then removes its folder; true once reaped.
    static bool Reap(TChild &child, bool wait, int *status);
    static void Release(TChild &child);

    struct TReading
    {
        bool Ok = false;
        TBalanceResults Results;
        std::string Error;
    };

    TBalanceSettings Settings;
    TBalanceState StateValue = TBalanceState::Idle;
    std::string Text;
    bool HaveText = false;
    TClock::time_point ChangedAt;
    TChild Current;
    std::vector<TChild> Dying;
    std::future<TReading> Reading;                // the results of the run that ended
    std::vector<std::future<TReading>> Discarded; // of runs whose table has changed since
    int64_t Done = 0;
    std::string ProgressLine; // a partial line read
    TBalanceResults ResultsValue;
    bool Have = false;
    std::string ErrorValue;
};
