// The library the sanitizer options' test loads with dlopen: glibc gives its thread-local block an
// allocation of its own at the block's first use in each thread. With the smallest redzone (16 bytes) the
// block and the allocator's chunk header before it fill exactly one of the sanitizer allocator's 8 KiB
// size class, whose chunks all start on a page, so the block starts 16 bytes into a page: where the
// runtime of g++ 12 looks for an old glibc's header.
namespace
{
constexpr int kSlots = (8192 - 16) / sizeof(void *);
thread_local void *Slots[kSlots];
} // namespace

// Keeps block in the calling thread's thread-local storage, its only reference there.
extern "C" void HoldInThreadLocal(void *block)
{
    Slots[kSlots - 1] = block;
}
