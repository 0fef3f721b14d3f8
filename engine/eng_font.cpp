#include "engine/eng_font.h"

#include "engine/eng_engine.h"
#include "engine/eng_gl.h"
#include "engine/eng_log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kFirstChar = 32;
constexpr int kCharCount = 95;
constexpr int kAtlasWidth = 256;
constexpr int kAtlasHeight = 64;

struct TFontAtlas
{
    bool Built = false;
    bool Usable = false;
    // Distance from the top of a line to its baseline, in whole pixels.
    float Baseline = 0;
    unsigned char Pixels[kAtlasWidth * kAtlasHeight] = {};
    stbtt_bakedchar Chars[kCharCount] = {};
};

TFontAtlas Atlas;
GLuint AtlasTexture = 0;

const TFontAtlas &BuiltAtlas()
{
    if (Atlas.Built)
        return Atlas;
    // Set before the work, so that a font that fails is logged once and not tried again by every
    // later call.
    Atlas.Built = true;
    const unsigned char *data = FontFileData();
    stbtt_fontinfo info;
    if (FontFileSize() == 0 || !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
    {
        LogLine("font: the embedded font cannot be read");
        return Atlas;
    }
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    Atlas.Baseline =
        std::round(static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, kFontPixelHeight));
    // A positive result is the number of atlas rows used; zero or less means that some glyphs did
    // not fit, which leaves Usable false.
    const int rows = stbtt_BakeFontBitmap(data, 0, kFontPixelHeight, Atlas.Pixels, kAtlasWidth, kAtlasHeight,
                                          kFirstChar, kCharCount, Atlas.Chars);
    if (rows <= 0)
    {
        LogLine("font: the glyphs do not fit the atlas");
        return Atlas;
    }
    Atlas.Usable = true;
    return Atlas;
}

// Characters outside 32 to 126 share the glyph of '?', index 63 - 32 = 31, so the result is always
// a valid index into Chars; 'A' gives 65 - 32 = 33.
int GlyphIndex(char c)
{
    const int code = static_cast<unsigned char>(c);
    if (code < kFirstChar || code >= kFirstChar + kCharCount)
        return '?' - kFirstChar;
    return code - kFirstChar;
}

bool UploadAtlas()
{
    if (AtlasTexture != 0)
        return true;
    const TFontAtlas &atlas = BuiltAtlas();
    if (!atlas.Usable)
        return false;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &AtlasTexture);
    glBindTexture(GL_TEXTURE_2D, AtlasTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // White with the glyphs' coverage as alpha: under GL_MODULATE the same as an alpha texture, and a format
    // that WebGL and emscripten's fixed-function emulation draw as the desktop does (an alpha texture there
    // draws black).
    std::vector<unsigned char> whiteAlpha(2 * sizeof atlas.Pixels, 255);
    for (size_t i = 0; i < sizeof atlas.Pixels; ++i)
        whiteAlpha[2 * i + 1] = atlas.Pixels[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, kAtlasWidth, kAtlasHeight, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, whiteAlpha.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return true;
}
} // namespace

void FontDrawText(const char *text, float x, float y)
{
    const TTextLine line{text, x, y};
    FontDrawLines(&line, 1);
}

void FontDrawLines(const TTextLine *lines, int count)
{
    if (lines == nullptr || count <= 0 || !GLAvailable() || !UploadAtlas())
        return;
    // x, y, s, t per corner, four corners per glyph; kept between calls so that drawing allocates nothing.
    static std::vector<float> vertices;
    vertices.clear();
    for (int i = 0; i < count; ++i)
    {
        if (lines[i].Text == nullptr)
            continue;
        float penX = lines[i].X;
        float penY = lines[i].Y + Atlas.Baseline;
        for (const char *c = lines[i].Text; *c != '\0'; ++c)
        {
            if (*c == '\n')
            {
                penX = lines[i].X;
                penY += kFontPixelHeight;
                continue;
            }
            stbtt_aligned_quad q;
            stbtt_GetBakedQuad(Atlas.Chars, kAtlasWidth, kAtlasHeight, GlyphIndex(*c), &penX, &penY, &q, 1);
            vertices.insert(vertices.end(), {q.x0, q.y0, q.s0, q.t0, q.x1, q.y0, q.s1, q.t0, q.x1, q.y1, q.s1,
                                             q.t1, q.x0, q.y1, q.s0, q.t1});
        }
    }
    if (vertices.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, AtlasTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The y-down view reverses the winding of the quads.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    // The vertex array stays enabled, as the drawing code keeps it (switching it costs Mesa a revalidation);
    // the coordinate array is on only for this draw, since no other draw gives coordinates.
    if (!glIsEnabled(GL_VERTEX_ARRAY))
        glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    constexpr GLsizei kStride = 4 * sizeof(float);
    glVertexPointer(2, GL_FLOAT, kStride, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, kStride, vertices.data() + 2);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices.size() / 4));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glPopAttrib();
}

void FontReleaseGL()
{
    if (AtlasTexture != 0 && GLAvailable())
        glDeleteTextures(1, &AtlasTexture);
    // Forgotten even when nothing could be deleted, so that a later draw uploads afresh instead of
    // binding a stale number.
    AtlasTexture = 0;
}

float FontTextWidth(const char *text)
{
    const TFontAtlas &atlas = BuiltAtlas();
    if (text == nullptr || !atlas.Usable)
        return 0;
    float widest = 0, line = 0;
    for (const char *c = text; *c != '\0'; ++c)
    {
        if (*c == '\n')
        {
            line = 0;
            continue;
        }
        line += atlas.Chars[GlyphIndex(*c)].xadvance;
        // Updated per character, so a last line without a line break counts too.
        widest = std::max(widest, line);
    }
    return widest;
}
