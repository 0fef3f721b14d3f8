#pragma once

#include <chrono>
#include <functional>

// Asks condition every 20 ms until it holds (true) or timeout has passed (false).
bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout);
