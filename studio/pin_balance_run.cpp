#include "studio/pin_balance_run.h"

#include "engine/eng_file.h"
#include "frame/ini_params.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{
// How long an ended child has to clean up after itself (its game processes, their folders) before it and
// its process group are killed outright.
constexpr std::chrono::milliseconds kEndGrace{1000};

std::string TempRoot(const std::string &given)
{
    if (!given.empty())
        return given;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return runtime;
    return "/tmp";
}

// A descriptor moved to 10 or above (close-on-exec), so that the child's dup2 onto 0 to 3 never lands on
// another of them; the old one is closed.
int Lifted(int fd)
{
    if (fd < 0)
        return fd;
    const int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return lifted;
}

std::string Describe(int status)
{
    if (status == -1)
        return "its exit status was lost";
    if (WIFSIGNALED(status))
        return std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// The first line the child wrote on its standard error, the private table's path named as "the table".
std::string FirstErrorLine(const std::string &folder)
{
    std::string text, error;
    if (!ReadRegularFile(folder + "/errors.txt", 1 << 20, text, error))
        return {};
    const size_t start = text.find_first_not_of("\n");
    if (start == std::string::npos)
        return {};
    std::string line = text.substr(start, text.find('\n', start) - start);
    const std::string table = folder + "/table.toml";
    for (size_t at; (at = line.find(table)) != std::string::npos;)
        line.replace(at, table.size(), "the table");
    if (line.size() > 300)
        line = line.substr(0, 300) + "...";
    return line;
}
} // namespace

std::string BalanceProgramBeside()
{
    return ExecutableDir() + "pinclimb-sim";
}

int OtherCores()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(cores - 1) : 1;
}

TBalanceRun::TBalanceRun(TBalanceSettings settings) : Settings(std::move(settings))
{
    if (Settings.Program.empty())
        Settings.Program = BalanceProgramBeside();
    if (Settings.Jobs <= 0)
        Settings.Jobs = OtherCores();
    Settings.Games = std::max<int64_t>(Settings.Games, 1);
}

TBalanceRun::~TBalanceRun()
{
    Stop();
    // Each ended child gets its grace to clean up, then is killed; every one is reaped before we go.
    const TClock::time_point deadline = TClock::now() + kEndGrace;
    while (!Dying.empty() && TClock::now() < deadline)
    {
        Update(TClock::now());
        if (!Dying.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (TChild &child : Dying)
    {
        kill(-child.Pid, SIGKILL);
        kill(child.Pid, SIGKILL);
        Reap(child, true, nullptr);
        Release(child);
    }
    Dying.clear();
    // The readers of results end by themselves; their futures wait for them (a deferred one is run).
    for (std::future<TReading> &f : Discarded)
        f.get();
    Discarded.clear();
}

void TBalanceRun::TableChanged(const std::string &text, TClock::time_point now)
{
    if (HaveText && text == Text && StateValue != TBalanceState::Idle)
        return;
    Text = text;
    HaveText = true;
    ChangedAt = now;
    EndCurrent(now);
    StateValue = TBalanceState::Resting;
}

void TBalanceRun::Stop()
{
    EndCurrent(TClock::now());
    StateValue = TBalanceState::Idle;
}

void TBalanceRun::EndCurrent(TClock::time_point now)
{
    Done = 0;
    ProgressLine.clear();
    // Results still being read are of a text gone by.
    if (Reading.valid())
        Discarded.push_back(std::move(Reading));
    if (Current.Pid <= 0)
        return;
    // SIGTERM lets pinclimb-sim end its game processes and remove their folders.
    kill(Current.Pid, SIGTERM);
    Current.Deadline = now + kEndGrace;
    Dying.push_back(Current);
    Current = TChild{};
}

void TBalanceRun::Update(TClock::time_point now)
{
    for (auto child = Dying.begin(); child != Dying.end();)
    {
        if (Reap(*child, false, nullptr))
        {
            Release(*child);
            child = Dying.erase(child);
            continue;
        }
        if (now >= child->Deadline)
        {
            kill(-child->Pid, SIGKILL);
            kill(child->Pid, SIGKILL);
        }
        ++child;
    }
    // A reader that ran is dropped (one deferred for want of a thread runs now, to remove its folder).
    Discarded.erase(std::remove_if(Discarded.begin(), Discarded.end(),
                                   [](std::future<TReading> &f) {
                                       if (f.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
                                           return false;
                                       f.get();
                                       return true;
                                   }),
                    Discarded.end());
    if (StateValue == TBalanceState::Running && Current.Pid > 0)
    {
        ReadProgress();
        int status = 0;
        if (Reap(Current, false, &status))
            Finished(status);
    }
    if (Reading.valid() && Reading.wait_for(std::chrono::seconds(0)) != std::future_status::timeout)
        TakeResults();
    if (StateValue == TBalanceState::Resting && now - ChangedAt >= Settings.Rest)
        Start(now);
}

void TBalanceRun::Fail(const std::string &error)
{
    StateValue = TBalanceState::Failed;
    ErrorValue = error;
}

void TBalanceRun::Start(TClock::time_point)
{
    const std::string root = TempRoot(Settings.TempRoot);
    std::string folder = root + "/pinclimb-balance-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return Fail("cannot make a private folder in " + root + ": " + std::strerror(errno));
    TChild child;
    child.Folder = folder;
    const std::string table = folder + "/table.toml", results = folder + "/balance.txt";
    std::string error;
    // The folder is new and ours alone (mode 0700): nothing can be planted in it, and CreateNewFile would
    // refuse whatever were.
    int tableFd = CreateNewFile(table, error, 0600);
    const bool written = tableFd >= 0 && WriteAllToFile(tableFd, Text.data(), Text.size());
    if (tableFd >= 0)
        close(tableFd);
    const bool dataMade = mkdir((folder + "/data").c_str(), 0700) == 0;
    int errorsFd = Lifted(CreateNewFile(folder + "/errors.txt", error, 0600));
    int pipeFds[2] = {-1, -1};
    const bool piped = pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0;
    int progressRead = Lifted(pipeFds[0]), progressWrite = Lifted(pipeFds[1]);
    int null = Lifted(open("/dev/null", O_RDWR | O_CLOEXEC));
    // All but the progress pipe's read end, which the run keeps.
    const auto closeAll = [&] {
        for (int fd : {errorsFd, progressWrite, null})
            if (fd >= 0)
                close(fd);
    };
    if (!written || !dataMade || errorsFd < 0 || !piped || progressRead < 0 || progressWrite < 0 || null < 0)
    {
        const std::string why = std::strerror(errno);
        closeAll();
        if (progressRead >= 0)
            close(progressRead);
        Release(child);
        return Fail("cannot prepare the balance run in " + root + ": " + why);
    }

    const std::vector<std::string> args = {Settings.Program,
                                           "--table",
                                           table,
                                           "--autoplay",
                                           "--games",
                                           std::to_string(Settings.Games),
                                           "--seed",
                                           std::to_string(Settings.Seed),
                                           "--jobs",
                                           std::to_string(Settings.Jobs),
                                           "--data",
                                           folder + "/data",
                                           "--balance",
                                           results,
                                           "--progress-fd",
                                           "3"};
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    // posix_spawn rather than fork: no copy of a large studio's memory map on the frame loop's time, and
    // nothing but exec in the child of a program with threads.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, null, 0);
    posix_spawn_file_actions_adddup2(&actions, null, 1);
    posix_spawn_file_actions_adddup2(&actions, errorsFd, 2);
    posix_spawn_file_actions_adddup2(&actions, progressWrite, 3);
    // What the studio opened without close-on-exec stays with the studio.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, Settings.Program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeAll();
    if (spawned != 0)
    {
        close(progressRead);
        Release(child);
        return Fail("cannot run " + Settings.Program + ": " + std::strerror(spawned));
    }
    child.Pid = pid;
    child.Progress = progressRead;
    Current = child;
    Done = 0;
    ProgressLine.clear();
    StateValue = TBalanceState::Running;
}

void TBalanceRun::ReadProgress()
{
    if (Current.Progress < 0)
        return;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(Current.Progress, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        ProgressLine.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = ProgressLine.find('\n')) != std::string::npos;)
        {
            long long done = 0, total = 0;
            char extra = 0;
            if (std::sscanf(ProgressLine.substr(0, end).c_str(), "%lld %lld%c", &done, &total, &extra) == 2 &&
                done >= 0 && done <= Settings.Games)
                Done = done;
            ProgressLine.erase(0, end + 1);
        }
        // A line this long is no progress line.
        if (ProgressLine.size() > 256)
            ProgressLine.clear();
    }
}

void TBalanceRun::Finished(int status)
{
    ReadProgress();
    close(Current.Progress);
    Current.Progress = -1;
    const bool exited = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The results of a large table take more than a frame to read: they are read beside the frame loop,
    // which then takes them in Update. A status lost to a SIGCHLD set to be ignored still leaves whole
    // results, ended by their last line.
    const auto readResults = [folder = Current.Folder, exited, status] {
        TReading read;
        std::string error;
        if ((exited || status == -1) && ReadBalanceResults(folder + "/balance.txt", read.Results, error))
            read.Ok = true;
        else if (exited)
            read.Error = "the balance results cannot be read: " + error;
        else
        {
            const std::string line = FirstErrorLine(folder);
            read.Error = "pinclimb-sim " + Describe(status) + (line.empty() ? std::string() : ": " + line);
        }
        TChild done;
        done.Folder = folder;
        Release(done);
        return read;
    };
    try
    {
        Reading = std::async(std::launch::async, readResults);
    }
    catch (const std::system_error &)
    {
        // No thread to be had: read them here, this once.
        Reading = std::async(std::launch::deferred, readResults);
    }
    Current = TChild{};
}

void TBalanceRun::TakeResults()
{
    TReading read = Reading.get();
    if (!read.Ok)
        return Fail(read.Error);
    ResultsValue = std::move(read.Results);
    Have = true;
    ErrorValue.clear();
    StateValue = TBalanceState::Done;
    Done = Settings.Games;
}

bool TBalanceRun::Reap(TChild &child, bool wait, int *status)
{
    if (child.Pid <= 0)
        return true;
    for (;;)
    {
        siginfo_t info{};
        // WNOWAIT: the child stays a zombie while what is left of its process group (the game processes of
        // a pinclimb-sim that died) is killed, so its number cannot have been given to another process.
        if (waitid(P_PID, static_cast<id_t>(child.Pid), &info, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG)) != 0)
        {
            if (errno == EINTR)
                continue;
            // Reaped elsewhere (SIGCHLD ignored): it is gone, its status with it.
            if (status != nullptr)
                *status = -1;
            child.Pid = -1;
            return true;
        }
        if (info.si_pid == 0)
            return false;
        break;
    }
    kill(-child.Pid, SIGKILL);
    int st = 0;
    while (waitpid(child.Pid, &st, 0) < 0 && errno == EINTR)
    {
    }
    if (status != nullptr)
        *status = st;
    child.Pid = -1;
    return true;
}

void TBalanceRun::Release(TChild &child)
{
    if (child.Progress >= 0)
        close(child.Progress);
    child.Progress = -1;
    if (!child.Folder.empty())
    {
        // remove_all removes a link found inside, never what it points to.
        std::error_code ignored;
        std::filesystem::remove_all(child.Folder, ignored);
    }
    child.Folder.clear();
}
