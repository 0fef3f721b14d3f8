#include "engine/eng_sanitizer_options.h"

// intercept_tls_get_addr=0: the runtime of g++ 12 (and of clang 14) records each library's thread-local
// block at its first use, and when the block starts 16 bytes into a page it takes the 16 bytes before it
// for the header glibc 2.19 to 2.24 put there and records the range they name. Since glibc 2.25 the block
// comes from malloc, those bytes are the sanitizer allocator's own chunk header, and LeakSanitizer's scan
// of the range they give ends the program ("Tracer caught signal 11 ... DTLS"). Where a block lands
// depends on every allocation before it, so any update of a library the game loads with dlopen (Mesa's
// llvmpipe brings libLLVM's 24-byte block) can bring it on. Without the interception nothing is lost:
// the blocks are allocations of the dynamic linker, which LeakSanitizer scans as roots anyway
// (use_ld_allocations), and the game's own thread-locals are in the static block it scans with each thread.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
