#include "tools/sim_picture.h"

#include "engine/eng_engine.h"
#include "engine/eng_font.h"
#include "engine/eng_gl.h"
#include "engine/eng_screenshot.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_draw.h"
#include "table/pin_ball.h"
#include "table/pin_flipper.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"
#include "table/pin_table_file.h"
#include "tools/sim_image.h"
#include "tools/sim_picture_size.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
// Pixels between an object's box and its index.
constexpr float kLabelGap = 3;

// An object's index and where it is written: its top left corner in the picture's pixels, y down.
struct TLabel
{
    std::string Text;
    float X, Y;
};

// Each object's index beside the box its shapes cover as built: right of it, or left where the picture
// ends first, centred on it; moved inside the picture where it would still cross an edge.
std::vector<TLabel> PlaceLabels(float left, float top, float scale, int width, int height)
{
    std::vector<TLabel> labels;
    for (const TObjectDesc &o : CurrentTable().Objects)
    {
        const size_t slot = static_cast<size_t>(o.Index);
        const TMapObject *object =
            o.Index >= 0 && slot < Map.Objects.size() ? Map.Objects[slot].get() : nullptr;
        b2Vec2 lower, upper;
        if (object == nullptr || object->Body == nullptr || !BodyBounds(object->Body, lower, upper))
            lower = upper = b2Vec2(o.X, o.Y);
        TLabel label{std::to_string(o.Index), 0, 0};
        const float textWidth = FontTextWidth(label.Text.c_str());
        const float boxLeft = (lower.x - left) * scale, boxRight = (upper.x - left) * scale;
        const float boxMiddle = (top - (lower.y + upper.y) / 2) * scale;
        label.X = boxRight + kLabelGap;
        if (label.X + textWidth > static_cast<float>(width))
            label.X = boxLeft - kLabelGap - textWidth;
        label.X = std::clamp(label.X, 0.0f, std::max(0.0f, static_cast<float>(width) - textWidth));
        label.Y = std::clamp(boxMiddle - kFontPixelHeight / 2, 0.0f,
                             std::max(0.0f, static_cast<float>(height) - kFontPixelHeight));
        labels.push_back(label);
    }
    return labels;
}

// One frame of the table, scale pixels a unit, with the world point (cx, cy) at the frame's centre, drawn as
// OnRender draws play (without the overlay and the particles), then the labels of the frame whose top left
// corner is (x0, y0) in the picture.
void DrawTile(float cx, float cy, float scale, int x0, int y0, const std::vector<TLabel> &labels)
{
    EngineRender->Clear(true, true, false);
    glColor4f(1, 1, 1, 1);
    EngineRender->Set2DView(0, 0, kFrameWidth, kFrameHeight);
    glLoadIdentity();
    glTranslatef(kFrameCentreX, kFrameCentreY, 0);
    glScalef(scale, -scale, 1);
    EngineTextures->BindTexture(0);
    glTranslatef(-cx, -cy, 0);
    DrawFlipper(Flippers[0]);
    DrawFlipper(Flippers[1]);
    DrawMap(Map);
    DrawBall(Ball);

    EngineRender->Set2DView(0, 0, kFrameWidth, kFrameHeight);
    glLoadIdentity();
    glColor3f(1, 1, 0.3f);
    for (const TLabel &label : labels)
        EngineRender->TextOut(0, label.Text.c_str(), label.X - static_cast<float>(x0),
                              label.Y - static_cast<float>(y0));
}
} // namespace

std::vector<uint8_t> TableDrawing()
{
    if (!GLAvailable())
        return {};
    const TTableDesc &table = CurrentTable();
    // The speed arrows are drawn only while lit: lit here, so the picture shows them.
    for (const std::unique_ptr<TMapObject> &object : Map.Objects)
        if (object && object->Kind() == KindSpeeder)
            static_cast<TMapObjectSpeeder *>(object.get())->Active = true;
    const TPictureLayout layout = PictureLayout(table.Left, table.Right, table.Bottom, table.Top);
    const float left = static_cast<float>(layout.Left), top = static_cast<float>(layout.Top);
    const float scale = static_cast<float>(layout.Scale);
    const int width = layout.DrawingWidth, height = layout.DrawingHeight;
    const std::vector<TLabel> labels = PlaceLabels(left, top, scale, width, height);
    std::vector<uint8_t> picture(static_cast<size_t>(layout.Width) * static_cast<size_t>(layout.Height) * 3,
                                 0);
    for (int y0 = 0; y0 < height; y0 += kFrameHeight)
        for (int x0 = 0; x0 < width; x0 += kFrameWidth)
        {
            const float cx = left + (static_cast<float>(x0) + kFrameCentreX) / scale;
            const float cy = top - (static_cast<float>(y0) + kFrameCentreY) / scale;
            DrawTile(cx, cy, scale, x0, y0, labels);
            const std::vector<uint8_t> frame = ReadFrame(kFrameWidth, kFrameHeight, 3);
            if (frame.empty())
                return {};
            const int rows = std::min(kFrameHeight, height - y0);
            const int cols = std::min(kFrameWidth, width - x0);
            for (int r = 0; r < rows; ++r)
                std::memcpy(&picture[(static_cast<size_t>(y0 + r) * static_cast<size_t>(layout.Width) +
                                      static_cast<size_t>(x0)) *
                                     3],
                            &frame[static_cast<size_t>(r) * kFrameWidth * 3], static_cast<size_t>(cols) * 3);
        }
    return picture;
}

std::string TablePicturePng(const std::vector<uint8_t> &drawing)
{
    const TTableDesc &table = CurrentTable();
    const TPictureLayout layout = PictureLayout(table.Left, table.Right, table.Bottom, table.Top);
    TRgbImage image(layout.Width, layout.Height);
    if (drawing.size() != image.Rgb.size())
        return {};
    image.Rgb = drawing;
    DrawGrid(image, layout);
    return EncodePng(image.Rgb, image.Width, image.Height);
}
