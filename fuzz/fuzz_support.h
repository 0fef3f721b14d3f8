// What the fuzz targets share: a failed check that libFuzzer keeps the input of, and a scratch folder.
#pragma once

#include <string>

// Prints the target's name and what failed, then aborts, so libFuzzer saves the input that did it.
void FuzzCheck(bool condition, const char *what);

// A folder of this target's own under TMPDIR (fuzz/run.sh points it at a scratch folder, in memory where it
// can; /tmp when unset), made at the first call; the path ends in '/'.
const std::string &FuzzScratchFolder();
