#include "table/pin_table_warnings.h"

#include <gtest/gtest.h>
