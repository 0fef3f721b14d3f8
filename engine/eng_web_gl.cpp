#include "engine/eng_gl.h"

#include <GL/glext.h>

#include <vector>

// The OpenGL 1.1 calls the game makes that emscripten's emulation of the fixed-function pipeline lacks,
// done with what it has. The attribute stack keeps what the game's drawing changes inside a push: the
// switches of texturing, blending, face culling and lighting, the blend factors, the bound texture and the
// texture environment's mode.

namespace
{
struct TSavedAttributes
{
    GLboolean Texture2D, Blend, CullFace, Lighting;
    GLint BlendSource, BlendDestination, Texture, EnvironmentMode;
};

std::vector<TSavedAttributes> AttributeStack;

void SetEnabled(GLenum capability, GLboolean enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}
} // namespace

extern "C" void glPushAttrib(GLbitfield)
{
    TSavedAttributes saved{};
    saved.Texture2D = glIsEnabled(GL_TEXTURE_2D);
    saved.Blend = glIsEnabled(GL_BLEND);
    saved.CullFace = glIsEnabled(GL_CULL_FACE);
    saved.Lighting = glIsEnabled(GL_LIGHTING);
    // WebGL knows the factors of colour and alpha apart; the game sets both together.
    glGetIntegerv(GL_BLEND_SRC_RGB, &saved.BlendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &saved.BlendDestination);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.Texture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &saved.EnvironmentMode);
    AttributeStack.push_back(saved);
}

extern "C" void glPopAttrib()
{
    if (AttributeStack.empty())
        return;
    const TSavedAttributes saved = AttributeStack.back();
    AttributeStack.pop_back();
    SetEnabled(GL_TEXTURE_2D, saved.Texture2D);
    SetEnabled(GL_BLEND, saved.Blend);
    SetEnabled(GL_CULL_FACE, saved.CullFace);
    SetEnabled(GL_LIGHTING, saved.Lighting);
    glBlendFunc(static_cast<GLenum>(saved.BlendSource), static_cast<GLenum>(saved.BlendDestination));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved.Texture));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, saved.EnvironmentMode);
}

// WebGL reads the canvas's drawing buffer, the only one there is.
extern "C" void glReadBuffer(GLenum)
{
}
