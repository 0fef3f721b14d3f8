#include "engine/eng_threads.h"

// Built without threads: std::thread cannot start one, and with exceptions off its failure would abort.
bool WorkerThreadsAvailable()
{
    return false;
}
