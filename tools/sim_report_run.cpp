#include "tools/sim_report_run.h"

#include "engine/eng_headless.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_play_state.h"
#include "table/pin_table_file.h"
#include "tools/sim_autoplay.h"
#include "tools/sim_cleanup.h"
#include "tools/sim_json.h"
#include "tools/sim_session.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

uint64_t GameSeed(uint64_t seed, int64_t game)
{
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(game) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace
{
// What one game has seen so far, fed by the contact observer.
struct TGameWatch
{
    TElement Last;                // touched last by the ball in play
    std::vector<TElement> Window; // touched since the ball last moved on or scored
    int64_t ObjectHits[kMapObjectSlots] = {};
    int64_t WallHits[kMaxWalls] = {};
};

TGameWatch *Watch = nullptr;

void ObserveContact(const b2Fixture *other)
{
    const TBodyTag *tag = BodyTag(ShapeBody(other));
    if (Watch == nullptr || tag == nullptr)
        return;
    TElement element{tag->Kind, tag->Index};
    if (tag->Kind == KindWall)
    {
        element.Index = -1;
        for (int slot = 0; slot < kMaxWalls; ++slot)
            if (Map.WallShapes[slot] == other)
                element.Index = slot;
        if (element.Index < 0)
            return;
        ++Watch->WallHits[element.Index];
    }
    else if (tag->Kind == KindFlipper)
        element.Index = other == Flippers[1].BatShape ? 1 : 0;
    else if (tag->Index >= 0 && tag->Index < kMapObjectSlots && tag->Kind != KindBall)
        ++Watch->ObjectHits[tag->Index];
    else
        return;
    Watch->Last = element;
    if (std::find(Watch->Window.begin(), Watch->Window.end(), element) == Watch->Window.end())
        Watch->Window.push_back(element);
}

// How far the lower bat reaches from its pivot: its farthest corner.
float BatReach(const TFlipper &flipper)
{
    float reach = 0;
    if (flipper.BatShape == nullptr)
        return reach;
    const auto *box = static_cast<const b2PolygonShape *>(flipper.BatShape->GetShape());
    for (int32 i = 0; i < box->m_count; ++i)
        reach = std::max(reach, box->m_vertices[i].Length());
    return reach;
}

// The drain of a ball that left the table from `from` with `velocity`: out of the bottom to the left of the
// lower bat's reach, to its right, within it; or out of a side.
TDrain Drain(const TTableDesc &table, b2Vec2 from, b2Vec2 velocity, float reach)
{
    const b2Vec2 out = from + (1.0f / 60.0f) * velocity;
    if (out.x < table.Left || out.x > table.Right || !(out.y < table.Bottom))
        return DrainElsewhere;
    const float pivot = table.FlipperPivots[0].x;
    if (out.x < pivot - reach)
        return DrainLeft;
    if (out.x > pivot + reach)
        return DrainRight;
    return DrainBetween;
}

// The settings files of from, where they are regular files, as the only ones in to.
void CopySettings(const std::string &from, const std::string &to)
{
    for (const char *name : {"physics.ini", "system.ini"})
    {
        const std::filesystem::path source = std::filesystem::path(from) / name;
        const std::filesystem::path target = std::filesystem::path(to) / name;
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        if (std::filesystem::is_regular_file(source, ignored))
            std::filesystem::copy_file(source, target, ignored);
    }
}

// A private folder for the settings of one process's games, removed with it however the program ends. Every
// game writes its settings back and saves its best score, each write synced to the disk: in memory
// (/dev/shm) where there is such a folder, the syncs cost nothing. Its name carries the id of the process
// that made it.
struct TWorkFolder
{
    std::string Path;
    int Slot = -1;
    TWorkFolder()
    {
        for (const char *folder : {"/dev/shm", "/tmp"})
        {
            std::string pattern =
                std::string(folder) + "/pinclimb-report-" + std::to_string(getpid()) + "-XXXXXX";
            const TSignalsHeld held;
            if (mkdtemp(pattern.data()) != nullptr)
            {
                Path = pattern;
                Slot = WatchPath(Path);
                return;
            }
        }
    }
    TWorkFolder(const TWorkFolder &) = delete;
    TWorkFolder &operator=(const TWorkFolder &) = delete;
    ~TWorkFolder()
    {
        if (Slot >= 0)
            RemoveWatchedPath(Slot);
        else if (!Path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    }
};

// The grid's cell of a point, or -1 outside the grid.
int64_t HeatCell(const THeatGrid &grid, b2Vec2 p)
{
    const double col = std::floor((static_cast<double>(p.x) - grid.Left) * grid.Scale);
    const double row = std::floor((grid.Top - static_cast<double>(p.y)) * grid.Scale);
    if (!(col >= 0 && col < grid.Width && row >= 0 && row < grid.Height))
        return -1;
    return static_cast<int64_t>(row) * grid.Width + static_cast<int64_t>(col);
}

void CountHeat(THeatGrid &grid, b2Vec2 p)
{
    const int64_t cell = HeatCell(grid, p);
    if (!grid.Counts.empty() && cell >= 0)
        ++grid.Counts[static_cast<size_t>(cell)];
}

// Where a ball that left the table from `from` with `velocity` crossed the table's bounds (within a step).
void CountExit(TReportTotals &totals, const TTableDesc &table, b2Vec2 from, b2Vec2 velocity)
{
    if (totals.Heat.Counts.empty())
        return;
    const b2Vec2 out = from + (1.0f / 60.0f) * velocity;
    const b2Vec2 edge(std::clamp(out.x, table.Left, table.Right), std::clamp(out.y, table.Bottom, table.Top));
    const int64_t cell = HeatCell(totals.Heat, edge);
    if (cell >= 0)
        ++totals.Exits[static_cast<size_t>(cell)];
}
} // namespace

void PlayReportGame(const TReportRun &run, int64_t game, const std::string &workDir, TReportTotals &totals)
{
    const uint64_t seed = GameSeed(run.Seed, game);
    CopySettings(run.SettingsDir, workDir);
    // No log: the games of a run would replace each other's.
    StartSession(workDir, seed, false, "");
    TAutoplay player(seed);
    TGameWatch watch;
    Watch = &watch;
    BallContactObserver = ObserveContact;

    const TTableDesc &table = CurrentTable();
    const float reach = BatReach(Flippers[0]);
    b2Vec2 position = Ball.Body->GetPosition();
    b2Vec2 velocity = Ball.Body->GetLinearVelocity();
    b2Vec2 anchor = position;
    int64_t anchorUpdate = 0;
    int32_t anchorScore = Scores;
    bool endingStuck = false;
    bool upperReached = false;
    bool over = false;
    int64_t update = 0;
    while (!over && update < kMaxReportGameUpdates)
    {
        ++update;
        player.BeforeUpdate();
        const int32_t sectionBefore = Section;
        const int64_t ballsBefore = BallsLost;
        const int64_t visitsBefore = UpperReached;
        const int64_t gamesOverBefore = GamesOver;
        HeadlessUpdate();
        over = GamesOver != gamesOverBefore;
        totals.UpperVisits += UpperReached - visitsBefore;
        upperReached = upperReached || UpperReached != visitsBefore;
        const bool lost = BallsLost != ballsBefore;
        if (lost)
        {
            if (endingStuck)
                ++totals.StuckBalls;
            else
            {
                ++totals.Drains[Drain(table, position, velocity, reach)];
                if (run.CollectHeat)
                    CountExit(totals, table, position, velocity);
                ++totals.LastTouched[watch.Last];
                if (sectionBefore == 2)
                    ++totals.VisitEnds[VisitBallLost];
            }
            endingStuck = false;
            watch.Last = TElement{};
        }
        else if (sectionBefore == 2 && Section == 1)
            ++totals.VisitEnds[VisitReturned];

        position = Ball.Body->GetPosition();
        velocity = Ball.Body->GetLinearVelocity();
        ++(Section == 2 ? totals.UpperUpdates : totals.LowerUpdates);
        if (run.CollectHeat)
            CountHeat(totals.Heat, position);

        const float radius = Ball.SizeLevel == 2 ? kBallRadius : kSmallBallRadius;
        if (lost || Scores != anchorScore || (position - anchor).Length() > 2 * radius)
        {
            anchor = position;
            anchorUpdate = update;
            anchorScore = Scores;
            watch.Window.clear();
        }
        else if (!over && !endingStuck && update - anchorUpdate >= kStuckUpdates)
        {
            totals.Stuck.push_back({game, update, position.x, position.y, watch.Window});
            if (Section == 2)
                ++totals.VisitEnds[VisitStuck];
            // Out through the bottom, so the game's own loss rule ends the ball on the next stepped update.
            endingStuck = true;
            Ball.Body->SetTransform(b2Vec2(position.x, table.Bottom - 10), Ball.Body->GetAngle());
            Ball.Body->SetLinearVelocity(b2Vec2(0, 0));
            WakeUp(Ball.Body);
        }
    }
    if (!over && Section == 2)
        ++totals.VisitEnds[VisitGameEnded];
    totals.Games.push_back({game, over ? LastGameScore : Scores, update, BallsLost, !over, upperReached,
                            over ? 0 : static_cast<int64_t>(Lives)});
    totals.GateOpenings += GateOpenings;
    for (int i = 0; i < kMapObjectSlots; ++i)
    {
        totals.ObjectHits[i] += watch.ObjectHits[i];
        totals.ObjectGames[i] += watch.ObjectHits[i] > 0 ? 1 : 0;
    }
    for (int i = 0; i < kMaxWalls; ++i)
    {
        totals.WallHits[i] += watch.WallHits[i];
        totals.WallGames[i] += watch.WallHits[i] > 0 ? 1 : 0;
    }
    if (run.KeepLastState && game == run.Games - 1)
    {
        totals.LastState = GameStateJson(update);
        totals.LastStateGame = game;
    }
    BallContactObserver = nullptr;
    Watch = nullptr;
    StopSession();
}

namespace
{
TReportTotals EmptyTotals(const TReportRun &run)
{
    TReportTotals totals;
    if (run.CollectHeat)
        totals.Heat = MakeHeatGrid(CurrentTable());
    return totals;
}

bool WriteAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The games still to hand out, shared by the game processes of a run (an anonymous shared mapping made before
// they are forked): each takes the next game when it is free, so a half-hour game holds up one process, not
// every game dealt to it after.
struct TGameQueue
{
    std::atomic<int64_t> Next{0};
    std::atomic<int64_t> Done{0};
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the queue is shared between processes");

// Plays the games it takes from the queue with its settings in workDir and sends the totals; never returns.
[[noreturn]] void PlayPart(const TReportRun &run, TGameQueue &queue, const std::string &workDir, int fd)
{
    TReportTotals part = EmptyTotals(run);
    for (int64_t game = queue.Next.fetch_add(1); game < run.Games; game = queue.Next.fetch_add(1))
    {
        PlayReportGame(run, game, workDir, part);
        queue.Done.fetch_add(1);
    }
    const bool sent = WriteAll(fd, part.Serialize());
    close(fd);
    // _exit: the parent's buffered outputs, exit handlers and folders are the parent's alone.
    _exit(sent ? 0 : 3);
}

// The shared queue, unmapped with it.
struct TSharedQueue
{
    TGameQueue *Queue = nullptr;
    TSharedQueue()
    {
        void *memory =
            mmap(nullptr, sizeof(TGameQueue), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED)
            Queue = new (memory) TGameQueue;
    }
    TSharedQueue(const TSharedQueue &) = delete;
    TSharedQueue &operator=(const TSharedQueue &) = delete;
    ~TSharedQueue()
    {
        if (Queue != nullptr)
        {
            Queue->~TGameQueue();
            munmap(Queue, sizeof(TGameQueue));
        }
    }
};

std::string Describe(int status)
{
    if (WIFSIGNALED(status))
        return std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "sent results that could not be read";
}
} // namespace

bool RunReportGames(const TReportRun &run, TReportTotals &totals, std::string &error)
{
    totals = EmptyTotals(run);
    const auto progress = [&run](int64_t done) {
        if (run.Progress)
            run.Progress(done);
    };
    const int jobs = static_cast<int>(std::min<int64_t>(std::max(run.Jobs, 1), run.Games));
    progress(0);
    if (jobs <= 1)
    {
        const TWorkFolder work;
        if (work.Path.empty())
        {
            error = "cannot create a temporary folder";
            return false;
        }
        for (int64_t game = 0; game < run.Games; ++game)
        {
            PlayReportGame(run, game, work.Path, totals);
            progress(game + 1);
        }
        totals.Sort();
        return true;
    }
    const TSharedQueue shared;
    if (shared.Queue == nullptr)
    {
        error = std::string("cannot share the games among the processes: ") + std::strerror(errno);
        return false;
    }
    struct TPart
    {
        pid_t Pid = -1;
        int Fd = -1;
        std::string Text;
    };
    std::vector<TPart> parts(static_cast<size_t>(jobs));
    const pid_t parent = getpid();
    // Made and removed here, so a process that is killed leaves nothing behind.
    const std::vector<TWorkFolder> folders(static_cast<size_t>(jobs));
    for (const TWorkFolder &folder : folders)
        if (folder.Path.empty())
        {
            error = "cannot create a temporary folder";
            return false;
        }
    for (int j = 0; j < jobs; ++j)
    {
        int fds[2];
        if (pipe(fds) != 0)
        {
            error = std::string("cannot start the game processes: ") + std::strerror(errno);
            break;
        }
        // Forked and registered as one: a signal meanwhile would miss the new process or, in it, clean up
        // the parent's files.
        std::optional<TSignalsHeld> held(std::in_place);
        const pid_t pid = fork();
        if (pid == 0)
        {
            ForgetSimCleanupInChild();
            // A parent that is gone wants no more games.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(4);
            close(fds[0]);
            for (int i = 0; i < j; ++i)
                close(parts[static_cast<size_t>(i)].Fd);
            PlayPart(run, *shared.Queue, folders[static_cast<size_t>(j)].Path, fds[1]);
        }
        if (pid > 0)
            WatchChild(pid);
        held.reset();
        close(fds[1]);
        if (pid < 0)
        {
            close(fds[0]);
            error = std::string("cannot start the game processes: ") + std::strerror(errno);
            break;
        }
        parts[static_cast<size_t>(j)] = {pid, fds[0], {}};
    }
    // Reaps the process of part j and adds its results; false, with the reason in error, when it failed.
    const auto finish = [&](size_t j) {
        TPart &part = parts[j];
        close(part.Fd);
        part.Fd = -1;
        int status = 0;
        {
            // Reaped and forgotten as one, so the handler never signals a process id that is free again.
            const TSignalsHeld held;
            while (waitpid(part.Pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            ForgetChild(part.Pid);
        }
        part.Pid = -1;
        TReportTotals received = EmptyTotals(run);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !received.Parse(part.Text))
        {
            error = "game process " + std::to_string(j + 1) + " of " + std::to_string(jobs) + " " +
                    Describe(status);
            return false;
        }
        totals.Add(received);
        return true;
    };
    // Every process's results read as they come, so none waits on a full pipe, each process reaped when
    // its pipe ends, and the games done told meanwhile.
    if (error.empty())
    {
        std::vector<pollfd> open;
        for (const TPart &part : parts)
            open.push_back({part.Fd, POLLIN, 0});
        size_t left = open.size();
        int64_t told = 0;
        while (left > 0 && error.empty())
        {
            const int ready = poll(open.data(), open.size(), 250);
            if (ready < 0 && errno != EINTR)
            {
                error = std::string("cannot read the game processes' results: ") + std::strerror(errno);
                break;
            }
            for (size_t i = 0; i < open.size() && ready > 0 && error.empty(); ++i)
                if (open[i].fd >= 0 && open[i].revents != 0)
                {
                    char buffer[65536];
                    const ssize_t n = read(open[i].fd, buffer, sizeof buffer);
                    if (n > 0)
                        parts[i].Text.append(buffer, static_cast<size_t>(n));
                    else if (n == 0 || errno != EINTR)
                    {
                        open[i].fd = -1;
                        --left;
                        finish(i);
                    }
                }
            const int64_t done = std::min(shared.Queue->Done.load(), run.Games);
            if (done != told && error.empty())
                progress(told = done);
        }
    }
    // After a failure the others' games are of no use: they are stopped rather than waited for.
    for (TPart &part : parts)
    {
        if (part.Pid < 0)
            continue;
        close(part.Fd);
        kill(part.Pid, SIGTERM);
        const TSignalsHeld held;
        int status = 0;
        while (waitpid(part.Pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        ForgetChild(part.Pid);
    }
    if (!error.empty())
        return false;
    totals.Sort();
    return true;
}
