#!/usr/bin/env python3
"""Writes a TrueType font with the outlines of the printable ASCII characters only, for the web page's wasm:
   scripts/font-subset.py FONT.ttf OUT.ttf
Glyph numbers, the character map, the metrics and the name table (the licence) are kept as they are; the
outlines of every other glyph are emptied (composites keep their parts), the hinting and layout tables,
which the game's rasteriser (stb_truetype) does not read, are left out, and the glyph names go (post
format 3). The game bakes the same atlas from it as from the whole font."""

import os
import struct
import sys

FIRST_CHAR, LAST_CHAR = 32, 126
KEPT_TABLES = (b"cmap", b"head", b"hhea", b"hmtx", b"loca", b"glyf", b"maxp", b"name", b"OS/2", b"post")


def fail(text):
    sys.exit("font-subset: " + text)


def tables_of(font):
    if len(font) < 12:
        fail("not a TrueType font (too short)")
    version, count = struct.unpack_from(">IH", font, 0)
    if version not in (0x00010000, 0x74727565):
        fail("not a TrueType font (version %08x)" % version)
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", font, 12 + 16 * i)
        if offset + length > len(font):
            fail("table %r runs past the end of the file" % tag)
        tables[tag] = font[offset : offset + length]
    for tag in (b"cmap", b"head", b"hhea", b"hmtx", b"loca", b"glyf", b"maxp"):
        if tag not in tables:
            fail("no %r table" % tag.decode())
    return tables


def glyphs_of_chars(cmap):
    """The glyph of each printable ASCII character, from the Windows Unicode map (format 4), as
    stb_truetype looks them up."""
    _, count = struct.unpack_from(">HH", cmap, 0)
    for i in range(count):
        platform, encoding, offset = struct.unpack_from(">HHI", cmap, 4 + 8 * i)
        if platform == 3 and encoding in (1, 10) and struct.unpack_from(">H", cmap, offset)[0] == 4:
            break
    else:
        fail("no Windows Unicode character map of format 4")
    segments = struct.unpack_from(">H", cmap, offset + 6)[0] // 2
    ends_at = offset + 14
    starts_at = ends_at + 2 * segments + 2
    deltas_at = starts_at + 2 * segments
    ranges_at = deltas_at + 2 * segments
    glyphs = set()
    for char in range(FIRST_CHAR, LAST_CHAR + 1):
        for s in range(segments):
            end = struct.unpack_from(">H", cmap, ends_at + 2 * s)[0]
            if char > end:
                continue
            start = struct.unpack_from(">H", cmap, starts_at + 2 * s)[0]
            if char < start:
                break
            delta = struct.unpack_from(">h", cmap, deltas_at + 2 * s)[0]
            range_offset = struct.unpack_from(">H", cmap, ranges_at + 2 * s)[0]
            if range_offset == 0:
                glyph = (char + delta) & 0xFFFF
            else:
                at = ranges_at + 2 * s + range_offset + 2 * (char - start)
                glyph = struct.unpack_from(">H", cmap, at)[0]
                glyph = (glyph + delta) & 0xFFFF if glyph != 0 else 0
            glyphs.add(glyph)
            break
    return glyphs


def components_of(data):
    """The glyphs a composite glyph is made of."""
    parts = []
    at = 10
    while True:
        flags, glyph = struct.unpack_from(">HH", data, at)
        parts.append(glyph)
        at += 4 + (4 if flags & 0x0001 else 2)
        if flags & 0x0008:
            at += 2
        elif flags & 0x0040:
            at += 4
        elif flags & 0x0080:
            at += 8
        if not flags & 0x0020:
            return parts


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as source:
        font = source.read()
    try:
        subset = subset_of(font)
    except (struct.error, IndexError) as error:
        fail("%s: not a readable TrueType font (%s)" % (sys.argv[1], error))
    # Written whole or not at all: a build stopped half-way leaves no font that looks made.
    temporary = sys.argv[2] + ".part"
    with open(temporary, "wb") as target:
        target.write(subset)
    os.replace(temporary, sys.argv[2])


def subset_of(font):
    tables = tables_of(font)
    head = bytearray(tables[b"head"])
    glyph_count = struct.unpack_from(">H", tables[b"maxp"], 4)[0]
    long_loca = struct.unpack_from(">h", head, 50)[0] == 1
    loca = tables[b"loca"]
    if long_loca:
        offsets = struct.unpack_from(">%dI" % (glyph_count + 1), loca, 0)
    else:
        offsets = [2 * o for o in struct.unpack_from(">%dH" % (glyph_count + 1), loca, 0)]
    glyf = tables[b"glyf"]

    def outline(glyph):
        return glyf[offsets[glyph] : offsets[glyph + 1]]

    # .notdef, the characters' glyphs and, through composites, their parts.
    wanted = {0} | {g for g in glyphs_of_chars(tables[b"cmap"]) if g < glyph_count}
    pending = list(wanted)
    while pending:
        data = outline(pending.pop())
        if len(data) >= 10 and struct.unpack_from(">h", data, 0)[0] < 0:
            for part in components_of(data):
                if part < glyph_count and part not in wanted:
                    wanted.add(part)
                    pending.append(part)

    new_glyf = bytearray()
    new_offsets = []
    for glyph in range(glyph_count):
        new_offsets.append(len(new_glyf))
        if glyph in wanted:
            new_glyf += outline(glyph)
            new_glyf += b"\0" * (-len(new_glyf) % 4)
    new_offsets.append(len(new_glyf))
    tables[b"glyf"] = bytes(new_glyf)
    tables[b"loca"] = struct.pack(">%dI" % len(new_offsets), *new_offsets)
    struct.pack_into(">h", head, 50, 1)
    struct.pack_into(">I", head, 8, 0)
    # post format 3: the header alone, without glyph names.
    tables[b"post"] = struct.pack(">I", 0x00030000) + tables[b"post"][4:32]

    kept = sorted(tag for tag in tables if tag in KEPT_TABLES)
    tables[b"head"] = bytes(head)
    count = len(kept)
    power = 1
    while power * 2 <= count:
        power *= 2
    out = bytearray(struct.pack(">IHHHH", 0x00010000, count, power * 16, power.bit_length() - 1,
                                count * 16 - power * 16))
    offset = 12 + 16 * count
    directory = bytearray()
    body = bytearray()
    head_at = 0
    for tag in kept:
        data = tables[tag]
        if tag == b"head":
            head_at = offset + len(body)
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    out += directory + body
    struct.pack_into(">I", out, head_at + 8, (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF)
    return bytes(out)


try:
    main()
except OSError as error:
    fail(str(error))
