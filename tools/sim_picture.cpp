#include "tools/sim_picture.h"

#include "engine/eng_engine.h"
#include "engine/eng_font.h"
#include "engine/eng_gl.h"
#include "engine/eng_screenshot.h"
#include "presentation/eng_draw.h"
#include "table/pin_ball.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"
#include "table/pin_table_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
// World units of border around the table's bounds.
constexpr float kBorder = 2;

// How far an object reaches from its position, for placing its label.
float Extent(const TObjectDesc &o)
{
    float extent = static_cast<float>(o.Radius);
    extent = std::max({extent, o.Hx, o.Hy});
    for (const b2Vec2 &corner : o.Corners)
        extent = std::max(extent, corner.Length());
    return extent;
}

// One frame of the table with the world point (cx, cy) at the frame's centre, drawn as OnRender draws play
// (without the overlay and the particles), then the labels.
void DrawTile(float cx, float cy)
{
    EngineRender->Clear(true, true, false);
    glColor4f(1, 1, 1, 1);
    EngineRender->Set2DView(0, 0, kFrameWidth, kFrameHeight);
    glLoadIdentity();
    glTranslatef(kFrameCentreX, kFrameCentreY, 0);
    glScalef(kPixelsPerUnit, -kPixelsPerUnit, 1);
    EngineTextures->BindTexture(0);
    glTranslatef(-cx, -cy, 0);
    DrawFlipper(Flippers[0]);
    DrawFlipper(Flippers[1]);
    DrawMap(Map);
    DrawBall(Ball);

    EngineRender->Set2DView(0, 0, kFrameWidth, kFrameHeight);
    glLoadIdentity();
    glColor3f(1, 1, 0.3f);
    for (const TObjectDesc &o : CurrentTable().Objects)
    {
        const float x = kFrameCentreX + kPixelsPerUnit * (o.X - cx + Extent(o)) + 2;
        const float y = kFrameCentreY - kPixelsPerUnit * (o.Y - cy) - kFontPixelHeight / 2;
        EngineRender->TextOut(0, std::to_string(o.Index).c_str(), x, y);
    }
}
} // namespace

std::string TablePicturePng()
{
    if (!GLAvailable())
        return {};
    const TTableDesc &table = CurrentTable();
    // The speed arrows are drawn only while lit: lit here, so the picture shows them.
    for (const std::unique_ptr<TMapObject> &object : Map.Objects)
        if (object && object->Kind() == KindSpeeder)
            static_cast<TMapObjectSpeeder *>(object.get())->Active = true;
    // Whole world units at the edges, so every tile is placed on whole pixels.
    const float left = std::floor(table.Left - kBorder), right = std::ceil(table.Right + kBorder);
    const float bottom = std::floor(table.Bottom - kBorder), top = std::ceil(table.Top + kBorder);
    const int width = static_cast<int>((right - left) * kPixelsPerUnit);
    const int height = static_cast<int>((top - bottom) * kPixelsPerUnit);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    for (int y0 = 0; y0 < height; y0 += kFrameHeight)
        for (int x0 = 0; x0 < width; x0 += kFrameWidth)
        {
            const float cx = left + (x0 + kFrameCentreX) / kPixelsPerUnit;
            const float cy = top - (y0 + kFrameCentreY) / kPixelsPerUnit;
            DrawTile(cx, cy);
            const std::vector<uint8_t> frame = ReadFrame(kFrameWidth, kFrameHeight, 3);
            if (frame.empty())
                return {};
            const int rows = std::min(kFrameHeight, height - y0);
            const int cols = std::min(kFrameWidth, width - x0);
            for (int r = 0; r < rows; ++r)
                std::memcpy(&picture[(static_cast<size_t>(y0 + r) * static_cast<size_t>(width) +
                                      static_cast<size_t>(x0)) *
                                     3],
                            &frame[static_cast<size_t>(r) * kFrameWidth * 3], static_cast<size_t>(cols) * 3);
        }
    return EncodePng(picture, width, height);
}
