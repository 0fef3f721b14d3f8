// libFuzzer target for the studio's edits: the fuzzed bytes are opened as a table file's text, as
// pinclimb --edit opens a file a user hands it, and every item is moved, turned, resized, copied, mirrored
// and deleted, a score group edited, and everything undone. Each edit either reads back through the loader or
// is refused with a message; the undone text is the opened text byte for byte.
#include "fuzz/fuzz_support.h"
#include "studio/pin_studio_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxTableFileBytes)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    TStudioTable table(text);
    const size_t items = table.Items().size();
    for (size_t item = 0; item < items && item < 12; ++item)
    {
        table.Select(item);
        const auto refusedWithAMessage = [&](bool ok) {
            FuzzCheck(ok || !table.LastError().empty(), "an edit refused without a message");
        };
        refusedWithAMessage(table.Nudge(1, -1));
        refusedWithAMessage(table.RotateBy(33));
        refusedWithAMessage(table.SetNumber(item, "radius", 0.75));
        refusedWithAMessage(table.SetNumber(item, "hx", 1.5));
        refusedWithAMessage(table.SetCorner(item, 1, b2Vec2(-1, 2)));
        refusedWithAMessage(table.DuplicateSelection());
        refusedWithAMessage(table.MirrorSelection());
        refusedWithAMessage(table.DeleteSelection());
        refusedWithAMessage(table.SetGroupMember(0, static_cast<int32_t>(item), true));
        if (table.Items().empty())
            break;
    }
    FuzzCheck(table.Add(TAddKind::Huinya, b2Vec2(0, 0)) || !table.LastError().empty(),
              "an add refused silently");
    while (table.Undo())
    {
    }
    FuzzCheck(table.Text() == text, "undo did not give back the opened text");
    return 0;
}
