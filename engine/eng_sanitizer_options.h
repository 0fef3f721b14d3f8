#pragma once

// The sanitizer runtime's defaults, linked into every program of a sanitizer build (PINCLIMB_SANITIZE) and
// read by the runtime before main; ASAN_OPTIONS set by the user override them one by one.
extern "C" const char *__asan_default_options();
