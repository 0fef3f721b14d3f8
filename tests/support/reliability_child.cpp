/*
 * Runs a program with its output sent to two temporary files, then reads them back into a
 * TChildRun with the way it ended. The other two functions work on such a result: one words it for
 * failure messages, the other checks it for a refused write.
 */
#include "support/reliability_child.h"

#include "support/child_process.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

TChildRun RunChild(const std::vector<std::string> &args, const TChildOptions &options)
{
    TChildRun run;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::string outName = (temp / "pinclimb_child_out_XXXXXX").string();
    std::string errName = (temp / "pinclimb_child_err_XXXXXX").string();
    // mkstemp creates the files and so reserves their names; the child is given the names, and the
    // descriptors are only closed later.
    const int outFd = mkstemp(outName.data());
    const int errFd = mkstemp(errName.data());
    // Without both files nothing runs, and the result keeps its defaults: not started, exit status
    // -1.
    if (outFd >= 0 && errFd >= 0)
    {
        TChild child(args, {.Folder = options.Folder,
                            .Env = EnvironmentWith(options.Env),
                            .Out = outName,
                            .Err = errName,
                            .Unprivileged = options.Unprivileged});
        run.Started = child.Pid > 0;
        if (!child.WaitUntilEnded(options.Timeout))
        {
            // A child that never started is not reported as timed out.
            run.TimedOut = run.Started;
            child.KillAndReap();
        }
        // Read only after the child has ended or been reaped.
        run.ExitStatus = child.ExitStatus;
        run.Signal = child.Signal;
        run.PeakRssKb = child.PeakRssKb;
        run.Out = ReadWholeFile(outName);
        run.Err = ReadWholeFile(errName);
    }
    for (const int fd : {outFd, errFd})
        if (fd >= 0)
            close(fd);
    for (const std::string &name : {outName, errName})
        unlink(name.c_str());
    return run;
}

std::string Describe(const TChildRun &run)
{
    return std::string(run.TimedOut ? "timed out" : "ended") + ", exit status " +
           std::to_string(run.ExitStatus) + ", signal " + std::to_string(run.Signal) +
           ", stderr: " + run.Err.substr(0, 500);
}

void ExpectUnableToWrite(const TChildRun &run, const std::filesystem::path &file)
{
    // A timeout leaves the function here, since the remaining checks would only repeat the
    // failure.
    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Signal, 0) << Describe(run);
    EXPECT_EQ(run.ExitStatus, 1) << Describe(run);
    EXPECT_EQ(run.Err, "Unable to write to " + file.string() + "\n");
    EXPECT_EQ(run.Out, "");
}
