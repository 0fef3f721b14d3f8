#include "engine/eng_gl_render.h"

#include "engine/eng_font.h"
#include "engine/eng_gl.h"
#include "engine/eng_log.h"

#include <map>
#include <string>

namespace
{
// Texture numbers by name, for the current context.
std::map<std::string, GLuint> Textures;

// Only a draw with the depth test on writes the depth buffer, and the game draws with the test off (the HUD
// switches it off, notes whether it was on, and nothing switches it on). While no such draw has run, the
// depth buffer still holds what its last clear put there, and clearing it again to the same value changes
// nothing; llvmpipe spends about as long on that clear as on all of the table's drawing. The clear is left
// out in that case, when the last real one was of the same framebuffer to the same value.
struct TDepthClear
{
    bool Done = false;
    bool TestUsedSince = false;
    GLint Framebuffer = 0;
    GLfloat Value = 0;
};
TDepthClear LastDepthClear;

bool DepthClearNeeded()
{
    GLint framebuffer = 0;
    GLfloat value = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &value);
    const bool needed = glIsEnabled(GL_DEPTH_TEST) || LastDepthClear.TestUsedSince || !LastDepthClear.Done ||
                        LastDepthClear.Framebuffer != framebuffer || LastDepthClear.Value != value;
    if (needed)
        LastDepthClear = {true, false, framebuffer, value};
    return needed;
}
} // namespace

void GLClear(bool colour, bool depth, bool stencil)
{
    GLbitfield mask = 0;
    if (colour)
        mask |= GL_COLOR_BUFFER_BIT;
    if (depth && DepthClearNeeded())
        mask |= GL_DEPTH_BUFFER_BIT;
    if (stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask != 0)
        glClear(mask);
}

void GLNoteDepthTestUsed()
{
    LastDepthClear.TestUsedSince = true;
}

void GLSet2DView(float x, float y, float w, float h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(x, static_cast<double>(x) + w, static_cast<double>(y) + h, y, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int GLCreateTexture(const char *name, int internalFormat, int format, int width, int height,
                    const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int)
{
    const std::string key = name != nullptr ? name : "";
    if (width <= 0 || height <= 0 || pixels == nullptr)
    {
        LogLine("texture \"" + key + "\" refused: " + std::to_string(width) + " x " + std::to_string(height) +
                (pixels == nullptr ? " without pixels" : ""));
        return 0;
    }
    // Forget errors left by earlier drawing so that the check below sees this upload's own.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    GLuint &texture = Textures[key];
    if (texture == 0)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint wrap = flagA != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const GLint filter = flagB != 0 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, static_cast<GLenum>(format),
                 GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        LogLine("texture \"" + key + "\" refused by OpenGL: error " + std::to_string(error));
        glDeleteTextures(1, &texture);
        Textures.erase(key);
        return 0;
    }
    return static_cast<int>(texture);
}

bool GLHoldsTexture(const char *name, int texture)
{
    const auto found = Textures.find(name != nullptr ? name : "");
    return found != Textures.end() && texture > 0 && found->second == static_cast<GLuint>(texture);
}

void GLBindTexture(int texture)
{
    if (texture <= 0)
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
}

void GLReleaseResources()
{
    FontReleaseGL();
    LastDepthClear = {};
    if (GLAvailable())
        for (auto &[name, texture] : Textures)
            glDeleteTextures(1, &texture);
    Textures.clear();
}
