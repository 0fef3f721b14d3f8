/*
 * Defines the studio pointer the window's units share, null at first.
 */
#include "studio/pin_studio_state.h"

TStudio *Studio = nullptr;
