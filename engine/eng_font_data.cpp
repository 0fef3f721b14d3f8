#include "engine/eng_embed.h"
#include "engine/eng_font.h"

// The font file is assembled into the program's read-only data at build time; nothing is read at run time.
PINCLIMB_EMBED_FILE(EngineFontFileStart, EngineFontFileEnd, PINCLIMB_FONT_FILE);

extern "C" const unsigned char EngineFontFileStart[];
extern "C" const unsigned char EngineFontFileEnd[];

const unsigned char *FontFileData()
{
    return EngineFontFileStart;
}

size_t FontFileSize()
{
    return static_cast<size_t>(EngineFontFileEnd - EngineFontFileStart);
}
