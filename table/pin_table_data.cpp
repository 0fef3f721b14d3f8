#include "engine/eng_embed.h"
#include "table/pin_table_file.h"

// The built-in table's file is assembled into the program's read-only data at build time.
PINCLIMB_EMBED_FILE(TableClassicStart, TableClassicEnd, PINCLIMB_CLASSIC_TABLE);

extern "C" const char TableClassicStart[];
extern "C" const char TableClassicEnd[];

std::string_view BuiltInTableText()
{
    return std::string_view(TableClassicStart, static_cast<size_t>(TableClassicEnd - TableClassicStart));
}
