/*
 * Polls a condition against a steady-clock deadline, asking before it looks at the clock, so even
 * a zero timeout asks once.
 */
#include "support/wait_for.h"

#include <thread>

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
