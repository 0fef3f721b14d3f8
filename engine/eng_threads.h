#pragma once

// Whether the program may start threads of its own: the desktop's may; the web build's has none (a page
// without cross-origin isolation cannot share its memory with a worker), so work meant for a thread is done
// where it was asked for. Defined by eng_threads.cpp and, for the web build, eng_threads_web.cpp.
bool WorkerThreadsAvailable();
