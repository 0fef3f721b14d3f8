#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>

// What pinclimb-sim leaves behind while it runs (temporary output files, its settings folder, the work
// folders of the report's processes, and those processes) goes however the program ends: at its normal or
// error exit (std::exit included), and on SIGINT, SIGTERM or SIGHUP, which end it with one line on stderr
// and the signal's own ending, so a shell sees 130, 143 or 129. SIGQUIT, SIGPIPE and SIGABRT clean up the
// same way without the line. A signal the program was started with ignored (nohup) stays ignored.
//
// The handlers only use async-signal-safe calls on fixed storage, filled in while those signals are held
// off.

// Installs the handlers and the exit cleanup; call once, from the main thread, before anything is
// registered. The state is changed, and the signals held off, on the main thread only.
void InstallSimCleanup();

// Registers a file or a folder (removed with what it holds) to be removed if the program ends first;
// returns its slot, or -1 when it cannot be kept (too long a path, all slots taken).
int WatchPath(const std::string &path);
// Removes the path of slot now and forgets it; -1 does nothing.
void RemoveWatchedPath(int slot);
// Forgets the path of slot without removing it (it became the output it stood for).
void ForgetWatchedPath(int slot);

// A process of this program's that is killed and reaped if the program ends first.
void WatchChild(pid_t pid);
void ForgetChild(pid_t pid);

// In a child just forked (with the signals held by TSignalsHeld): the handlers back to their defaults and
// nothing registered, so the child never removes its parent's files; the signals are let through again.
void ForgetSimCleanupInChild();

// Tells the handlers that stderr has a line without its end (the progress line), so the line a signal
// writes starts on a line of its own.
void SetStderrLineOpen(bool open);

// Holds off the handled signals for its lifetime, so a change of the registered state and what it stands
// for (a rename, a fork) happen as one.
class TSignalsHeld
{
  public:
    TSignalsHeld();
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld &) = delete;
    TSignalsHeld &operator=(const TSignalsHeld &) = delete;

  private:
    sigset_t Previous;
};
