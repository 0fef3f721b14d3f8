/*
 * Answers yes, so callers may hand work to a thread.
 */
#include "engine/eng_threads.h"

bool WorkerThreadsAvailable()
{
    return true;
}
