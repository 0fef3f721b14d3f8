#pragma once

// Assembles a file into the program's read-only data at build time, between the symbols start and end
// (declare them as extern "C" const char arrays). The object format decides the assembler's form: ELF takes
// the plain read-only section, WebAssembly a named data section whose symbols carry their sizes.
#if defined(__wasm__)
#define PINCLIMB_EMBED_FILE(start, end, path)                                                                \
    asm(".section .rodata." #start ",\"\",@\n"                                                               \
        ".globl " #start "\n"                                                                                \
        ".globl " #end "\n" #start ":\n"                                                                     \
        ".incbin \"" path "\"\n" #end ":\n"                                                                  \
        ".size " #start ", " #end " - " #start "\n"                                                          \
        ".size " #end ", 0\n"                                                                                \
        ".text\n")
#else
#define PINCLIMB_EMBED_FILE(start, end, path)                                                                \
    asm(".section .rodata\n"                                                                                 \
        ".balign 16\n" #start ":\n"                                                                          \
        ".incbin \"" path "\"\n" #end ":\n"                                                                  \
        ".previous\n")
#endif
