#include "engine/eng_font.h"

// The font file is assembled into the program's read-only data at build time; nothing is read at run time.
asm(".section .rodata\n"
    ".balign 16\n"
    "EngineFontFileStart:\n"
    ".incbin \"" PINCLIMB_FONT_FILE "\"\n"
    "EngineFontFileEnd:\n"
    ".previous\n");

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
