#pragma once

#include <string>

// text with its first from replaced by to; a failure of the calling test when from is not in it.
std::string Replace(std::string text, const std::string &from, const std::string &to);
