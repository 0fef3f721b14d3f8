// Placeholder until the headless back end lands.
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"

void exInit(TEngine **engine, const char *, int)
{
    *engine = nullptr;
}
void exFree()
{
}
void HeadlessUseOffscreenGL(bool)
{
}
void HeadlessSetLoopHook(THeadlessLoopHook)
{
}
void HeadlessSetRenderEachUpdate(bool)
{
}
void HeadlessInit()
{
}
void HeadlessUpdate()
{
}
void HeadlessRender()
{
}
void HeadlessFree()
{
}
bool HeadlessQuitRequested()
{
    return false;
}
int64_t HeadlessUpdateCount()
{
    return 0;
}
void HeadlessPostMessage(int32_t, int32_t, int32_t)
{
}
void HeadlessSetKey(int, bool)
{
}
const std::vector<THeadlessText> &HeadlessTexts()
{
    static std::vector<THeadlessText> texts;
    return texts;
}
const std::vector<THeadlessTexture> &HeadlessTextureCalls()
{
    static std::vector<THeadlessTexture> textures;
    return textures;
}
const std::vector<std::string> &HeadlessScreenshots()
{
    static std::vector<std::string> shots;
    return shots;
}
void HeadlessClearRecords()
{
}
std::vector<uint8_t> HeadlessReadPixels(int &width, int &height)
{
    width = height = 0;
    return {};
}
