/*
 * Defines the two shared settings objects, which start with their defaults.
 */
#include "table/pin_params.h"

TPhysicsParams PhysicsParams;
TSystemParams SystemParams;
