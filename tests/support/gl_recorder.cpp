/*
 * Replaces drawing with bookkeeping: the gl functions and the engine interfaces append to one list
 * inside a single process-wide recorder, so their relative order is kept. The recorder also holds
 * the little state that later calls depend on, namely the current colour, the point size, the
 * array pointers and the next texture number. Matrices are not tracked while recording; GlVertices
 * works out positions afterwards by replaying the list. A TRecordingEngine object switches the
 * engine globals to the recording classes and clears the list, so create it before the drawing
 * under test.
 */
#include "support/gl_recorder.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace
{
// The initial values are those OpenGL itself starts with, such as white, point size 1 and arrays
// of four floats. GlReset assigns a newly built object, so a field added here is reset too,
// provided it has an initialiser.
struct TRecorder
{
    std::vector<TGlCall> Calls;
    TGlColour Colour{1, 1, 1, 1};
    float PointSize = 1;
    GLenum MatrixMode = GL_MODELVIEW;
    // The vertex array as glVertexPointer and glEnableClientState set it.
    bool VertexArrayEnabled = false;
    GLint VertexSize = 4;
    GLenum VertexType = GL_FLOAT;
    GLsizei VertexStride = 0;
    // Borrowed from the caller and read only when glDrawArrays runs, so the array must still be
    // alive then.
    const GLvoid *VertexPointer = nullptr;
    // The colour array as glColorPointer and glEnableClientState set it.
    bool ColourArrayEnabled = false;
    GLint ColourSize = 4;
    GLenum ColourType = GL_FLOAT;
    GLsizei ColourStride = 0;
    const GLvoid *ColourPointer = nullptr;
    // Shared by glGenTextures and CreateTexture, so the two never hand out the same number between
    // resets. It starts at 1 because OpenGL reserves 0 for the default texture.
    GLuint NextTexture = 1;
};

// The local static is built on first use, so a gl call made during another file's static
// initialisation still finds a working recorder. Access to it is not locked.
TRecorder &Recorder()
{
    static TRecorder recorder;
    return recorder;
}

// Stamps the call with the colour current at this moment, so functions that change the colour must
// do so before recording. Points, Colours and Lines start empty; the callers that need them fill
// them in through Calls.back().
void Record(const char *name, std::initializer_list<float> args = {}, std::string text = {})
{
    TRecorder &recorder = Recorder();
    recorder.Calls.push_back(TGlCall{name, std::vector<float>(args), std::move(text), recorder.Colour});
}

// Braced float lists reject narrowing from integer and double variables, hence the explicit cast.
// Whole numbers stay exact up to 2^24, which covers the enum values that GlVertices casts back to
// GLenum.
float F(double value)
{
    return static_cast<float>(value);
}

void SetColour(float r, float g, float b, float a)
{
    Recorder().Colour = {r, g, b, a};
}

// A 2-D affine model-view matrix: x' = A x + B y + Tx, y' = C x + D y + Ty.
struct TAffine
{
    double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;

    // Gives the product of this matrix and m, so m acts on a point first, as OpenGL's own matrix
    // calls do. A translation by (10, 0) followed by a scale of 2 gives A = 2 and Tx = 10, which
    // puts x = 3 at 2 * 3 + 10 = 16, not at 26.
    TAffine Then(const TAffine &m) const
    {
        return {A * m.A + B * m.C, A * m.B + B * m.D,        C * m.A + D * m.C,
                C * m.B + D * m.D, A * m.Tx + B * m.Ty + Tx, C * m.Tx + D * m.Ty + Ty};
    }
};
} // namespace

// Refers to the live list: later gl calls extend it and may move its elements, and GlReset empties
// it. Copy what must outlast the next call.
const std::vector<TGlCall> &GlCalls()
{
    return Recorder().Calls;
}

void GlReset()
{
    // This also restarts the texture numbers at 1 and turns both arrays off.
    Recorder() = TRecorder{};
}

std::vector<std::string> GlCallNames()
{
    std::vector<std::string> names;
    for (const TGlCall &call : GlCalls())
        names.push_back(call.Name);
    return names;
}

// Returns copies in recorded order, which stay valid after a reset. The name must match exactly,
// so "glVertex2" finds nothing.
std::vector<TGlCall> GlCallsNamed(const std::string &name)
{
    std::vector<TGlCall> calls;
    for (const TGlCall &call : GlCalls())
        if (call.Name == name)
            calls.push_back(call);
    return calls;
}

float GlPointSize()
{
    return Recorder().PointSize;
}

// Replays the whole list from the start with its own matrix stack, so calling it twice gives the
// same result and changes no recorder state. Vertices come from glVertex2f and glDrawArrays only.
std::vector<TGlVertex> GlVertices()
{
    std::vector<TGlVertex> vertices;
    // The bottom entry is never popped, so stack.back() is valid even when the recording holds
    // more pops than pushes.
    std::vector<TAffine> stack{TAffine{}};
    // Model-view is the mode OpenGL starts in, so operations before the first glMatrixMode count.
    bool modelView = true;
    GLenum mode = 0;
    // Raised before use, so the first primitive gets number 0.
    int primitive = -1;
    // The modelView test comes after the drawing branches on purpose: vertices are collected in
    // any matrix mode, while matrix operations for the projection or texture matrix are skipped
    // and leave the model-view stack alone.
    for (const TGlCall &call : GlCalls())
    {
        const std::vector<float> &a = call.Args;
        // Fetched anew for each call, because a push may reallocate the stack and a pop removes
        // the entry it refers to.
        TAffine &top = stack.back();
        if (call.Name == "glMatrixMode")
            modelView = static_cast<GLenum>(a[0]) == GL_MODELVIEW;
        else if (call.Name == "glBegin")
        {
            mode = static_cast<GLenum>(a[0]);
            ++primitive;
        }
        else if (call.Name == "glVertex2f")
            vertices.push_back(TGlVertex{F(top.A * a[0] + top.B * a[1] + top.Tx),
                                         F(top.C * a[0] + top.D * a[1] + top.Ty), mode, primitive,
                                         call.Colour});
        else if (call.Name == "glDrawArrays")
        {
            // Counts even when the call took no vertices, so the numbers follow the calls and may
            // have gaps in the result.
            ++primitive;
            const std::vector<float> &p = call.Points;
            // Points holds x, y pairs, so i / 2 is the vertex index: p[4] and p[5] belong to
            // vertex 2 and use Colours[2]. Without a colour array the vertices share the call's
            // colour.
            for (size_t i = 0; i + 1 < p.size(); i += 2)
                vertices.push_back(TGlVertex{F(top.A * p[i] + top.B * p[i + 1] + top.Tx),
                                             F(top.C * p[i] + top.D * p[i + 1] + top.Ty),
                                             static_cast<GLenum>(a[0]), primitive,
                                             call.Colours.empty() ? call.Colour : call.Colours[i / 2]});
        }
        else if (!modelView)
            continue;
        else if (call.Name == "glPushMatrix")
            stack.push_back(top);
        else if (call.Name == "glPopMatrix" && stack.size() > 1)
            stack.pop_back();
        else if (call.Name == "glLoadIdentity")
            top = TAffine{};
        else if (call.Name == "glTranslatef")
            top = top.Then(TAffine{1, 0, 0, 1, a[0], a[1]});
        else if (call.Name == "glScalef")
            top = top.Then(TAffine{a[0], 0, 0, a[1], 0, 0});
        else if (call.Name == "glRotatef")
        {
            // OpenGL takes degrees, and an axis pointing down z reverses the turn. An angle of 90
            // with z = 1 moves (1, 0) to (0, 1); with z = -1 it moves it to (0, -1).
            const double radians = a[0] * std::numbers::pi / 180 * (a[3] < 0 ? -1 : 1);
            top = top.Then(
                TAffine{std::cos(radians), -std::sin(radians), std::sin(radians), std::cos(radians), 0, 0});
        }
    }
    return vertices;
}

void TRecordingRender::Clear(bool colour, bool depth, bool stencil)
{
    Record("Clear", {F(colour), F(depth), F(stencil)});
}

void TRecordingRender::Set2DView(float x, float y, float w, float h)
{
    Record("Set2DView", {x, y, w, h});
}

void TRecordingRender::TextOut(int font, const char *text, float x, float y)
{
    // The text is copied into a std::string, so it must not be null and the caller may reuse its
    // buffer afterwards.
    Record("TextOut", {F(font), x, y}, text);
}

void TRecordingRender::TextOutLines(int font, const TTextLine *lines, int count)
{
    // The lines are attached to the call just pushed, so nothing else may be recorded before the
    // loop ends. A count of 0 leaves a call with no lines.
    Record("TextOutLines", {F(font)});
    for (int i = 0; i < count; ++i)
        Recorder().Calls.back().Lines.push_back({lines[i].Text, lines[i].X, lines[i].Y});
}

void TRecordingRender::SetRenderMode(int mode)
{
    Record("SetRenderMode", {F(mode)});
}

void TRecordingRender::SaveScreenshot(const char *fileName)
{
    Record("SaveScreenshot", {}, fileName);
}

int TRecordingTextures::CreateTexture(const char *name, int internalFormat, int format, int width, int height,
                                      const uint32_t *, uint8_t flagA, uint8_t flagB, int valueC)
{
    // The pixels are not kept, only the format, size, flags and name.
    Record("CreateTexture",
           {F(internalFormat), F(format), F(width), F(height), F(flagA), F(flagB), F(valueC)}, name);
    return static_cast<int>(Recorder().NextTexture++);
}

void TRecordingTextures::BindTexture(int texture)
{
    Record("BindTexture", {F(texture)});
}

void TRecordingWindow::Open(const char *caption, int flags)
{
    Record("Open", {F(flags)}, caption);
}

// Only notes the request: ClientWidth and ClientHeight keep their values, so a test that wants
// another size sets those fields itself.
void TRecordingWindow::SetMode(int flags, int width, int height, int bitsPerPixel, int frequency)
{
    Record("SetMode", {F(flags), F(width), F(height), F(bitsPerPixel), F(frequency)});
}

int TRecordingWindow::Width()
{
    // Size queries are not recorded, so they do not disturb a comparison of the call list.
    return ClientWidth;
}

int TRecordingWindow::Height()
{
    return ClientHeight;
}

// The old pointers are saved in the initialiser list, before the body overwrites the globals. The
// globals then point into this object, so nested objects must be destroyed in reverse order of
// creation.
TRecordingEngine::TRecordingEngine()
    : OldRender(EngineRender), OldTextures(EngineTextures), OldWindow(EngineWindow)
{
    EngineRender = &Render;
    EngineTextures = &Textures;
    EngineWindow = &Window;
    GlReset();
}

// The recording itself is left in place and can still be read after this object is gone.
TRecordingEngine::~TRecordingEngine()
{
    EngineRender = OldRender;
    EngineTextures = OldTextures;
    EngineWindow = OldWindow;
}

// The OpenGL 1.1 functions that the game's code may reference. Each records its name and arguments; the few
// that return something return a harmless value.
extern "C"
{
    void GLAPIENTRY glBegin(GLenum mode)
    {
        Record("glBegin", {F(mode)});
    }
    void GLAPIENTRY glEnd(void)
    {
        Record("glEnd");
    }
    // Only the vertex and colour arrays carry state that glDrawArrays looks at; any other array is
    // merely recorded.
    void GLAPIENTRY glEnableClientState(GLenum array)
    {
        if (array == GL_VERTEX_ARRAY)
            Recorder().VertexArrayEnabled = true;
        if (array == GL_COLOR_ARRAY)
            Recorder().ColourArrayEnabled = true;
        Record("glEnableClientState", {F(array)});
    }
    void GLAPIENTRY glDisableClientState(GLenum array)
    {
        if (array == GL_VERTEX_ARRAY)
            Recorder().VertexArrayEnabled = false;
        if (array == GL_COLOR_ARRAY)
            Recorder().ColourArrayEnabled = false;
        Record("glDisableClientState", {F(array)});
    }
    // Stores the address without reading through it. The address is left out of the arguments,
    // which hold just size, type and stride.
    void GLAPIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *pointer)
    {
        TRecorder &recorder = Recorder();
        recorder.VertexSize = size;
        recorder.VertexType = type;
        recorder.VertexStride = stride;
        recorder.VertexPointer = pointer;
        Record("glVertexPointer", {F(size), F(type), F(stride)});
    }
    void GLAPIENTRY glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *pointer)
    {
        TRecorder &recorder = Recorder();
        recorder.ColourSize = size;
        recorder.ColourType = type;
        recorder.ColourStride = stride;
        recorder.ColourPointer = pointer;
        Record("glColorPointer", {F(size), F(type), F(stride)});
    }
    void GLAPIENTRY glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *)
    {
        Record("glTexCoordPointer", {F(size), F(type), F(stride)});
    }
    // Copies the x and y of the drawn vertices when the array is enabled and holds floats, as OpenGL reads
    // them at the call; otherwise the call draws nothing and records no vertices. Likewise the colours, from
    // an enabled colour array of floats (alpha 1 where it holds three).
    void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        // Recorded before the checks, so a call that draws nothing still shows up in the list, and
        // so Calls.back() below is this very call.
        Record("glDrawArrays", {F(mode), F(first), F(count)});
        TRecorder &recorder = Recorder();
        if (!recorder.VertexArrayEnabled || recorder.VertexPointer == nullptr ||
            recorder.VertexType != GL_FLOAT || recorder.VertexSize < 2 || first < 0 || count <= 0)
            return;
        // The stride is in bytes, and 0 means tightly packed: two floats per vertex give 8. With a
        // stride of 20 and first = 3, the vertex for i = 1 starts at byte 20 * 4 = 80.
        const size_t stride = recorder.VertexStride != 0
                                  ? static_cast<size_t>(recorder.VertexStride)
                                  : sizeof(GLfloat) * static_cast<size_t>(recorder.VertexSize);
        const auto *bytes = static_cast<const unsigned char *>(recorder.VertexPointer);
        // This reference stays valid because nothing is recorded until the function returns.
        std::vector<float> &points = recorder.Calls.back().Points;
        for (GLsizei i = 0; i < count; ++i)
        {
            const auto *vertex =
                reinterpret_cast<const GLfloat *>(bytes + stride * static_cast<size_t>(first + i));
            points.push_back(vertex[0]);
            points.push_back(vertex[1]);
        }
        // Leaving here keeps the points but no colours, which GlVertices takes as a sign to use
        // the call's own colour.
        if (!recorder.ColourArrayEnabled || recorder.ColourPointer == nullptr ||
            recorder.ColourType != GL_FLOAT || recorder.ColourSize < 3)
            return;
        // Computed separately from the vertex stride, since the two arrays may have different
        // layouts. The same first + i index is applied to both.
        const size_t colourStride = recorder.ColourStride != 0
                                        ? static_cast<size_t>(recorder.ColourStride)
                                        : sizeof(GLfloat) * static_cast<size_t>(recorder.ColourSize);
        const auto *colourBytes = static_cast<const unsigned char *>(recorder.ColourPointer);
        std::vector<TGlColour> &colours = recorder.Calls.back().Colours;
        for (GLsizei i = 0; i < count; ++i)
        {
            const auto *colour = reinterpret_cast<const GLfloat *>(
                colourBytes + colourStride * static_cast<size_t>(first + i));
            colours.push_back({colour[0], colour[1], colour[2], recorder.ColourSize == 4 ? colour[3] : 1.0f});
        }
    }
    void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y)
    {
        Record("glVertex2f", {x, y});
    }
    void GLAPIENTRY glVertex2d(GLdouble x, GLdouble y)
    {
        Record("glVertex2d", {F(x), F(y)});
    }
    void GLAPIENTRY glVertex2i(GLint x, GLint y)
    {
        Record("glVertex2i", {F(x), F(y)});
    }
    void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
    {
        Record("glVertex3f", {x, y, z});
    }
    void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t)
    {
        Record("glTexCoord2f", {s, t});
    }
    void GLAPIENTRY glRasterPos2f(GLfloat x, GLfloat y)
    {
        Record("glRasterPos2f", {x, y});
    }
    void GLAPIENTRY glPushMatrix(void)
    {
        Record("glPushMatrix");
    }
    void GLAPIENTRY glPopMatrix(void)
    {
        Record("glPopMatrix");
    }
    void GLAPIENTRY glLoadIdentity(void)
    {
        Record("glLoadIdentity");
    }
    void GLAPIENTRY glMatrixMode(GLenum mode)
    {
        Recorder().MatrixMode = mode;
        Record("glMatrixMode", {F(mode)});
    }
    void GLAPIENTRY glLoadMatrixf(const GLfloat *)
    {
        // Only the fact of the call is kept, not the sixteen values, and GlVertices does not
        // replay it.
        Record("glLoadMatrixf");
    }
    void GLAPIENTRY glMultMatrixf(const GLfloat *)
    {
        Record("glMultMatrixf");
    }
    void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
    {
        Record("glTranslatef", {x, y, z});
    }
    void GLAPIENTRY glTranslated(GLdouble x, GLdouble y, GLdouble z)
    {
        Record("glTranslated", {F(x), F(y), F(z)});
    }
    void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
    {
        Record("glRotatef", {angle, x, y, z});
    }
    void GLAPIENTRY glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
    {
        Record("glRotated", {F(angle), F(x), F(y), F(z)});
    }
    void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
    {
        Record("glScalef", {x, y, z});
    }
    void GLAPIENTRY glScaled(GLdouble x, GLdouble y, GLdouble z)
    {
        Record("glScaled", {F(x), F(y), F(z)});
    }
    void GLAPIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                            GLdouble zFar)
    {
        Record("glOrtho", {F(left), F(right), F(bottom), F(top), F(zNear), F(zFar)});
    }
    void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
    {
        Record("glViewport", {F(x), F(y), F(width), F(height)});
    }
    void GLAPIENTRY glPointSize(GLfloat size)
    {
        // Kept as state too, so GlPointSize can answer without searching the list.
        Recorder().PointSize = size;
        Record("glPointSize", {size});
    }
    void GLAPIENTRY glLineWidth(GLfloat width)
    {
        Record("glLineWidth", {width});
    }
    void GLAPIENTRY glLineStipple(GLint factor, GLushort pattern)
    {
        Record("glLineStipple", {F(factor), F(pattern)});
    }
    void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode)
    {
        Record("glPolygonMode", {F(face), F(mode)});
    }
    void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b)
    {
        // Set before recording, so the glColor call already carries its new colour. The
        // three-component forms set alpha to 1, as in OpenGL.
        SetColour(r, g, b, 1);
        Record("glColor3f", {r, g, b});
    }
    void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
    {
        SetColour(r, g, b, a);
        Record("glColor4f", {r, g, b, a});
    }
    void GLAPIENTRY glColor3fv(const GLfloat *v)
    {
        SetColour(v[0], v[1], v[2], 1);
        Record("glColor3fv", {v[0], v[1], v[2]});
    }
    void GLAPIENTRY glColor4fv(const GLfloat *v)
    {
        SetColour(v[0], v[1], v[2], v[3]);
        Record("glColor4fv", {v[0], v[1], v[2], v[3]});
    }
    void GLAPIENTRY glColor3d(GLdouble r, GLdouble g, GLdouble b)
    {
        SetColour(F(r), F(g), F(b), 1);
        Record("glColor3d", {F(r), F(g), F(b)});
    }
    void GLAPIENTRY glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a)
    {
        SetColour(F(r), F(g), F(b), F(a));
        Record("glColor4d", {F(r), F(g), F(b), F(a)});
    }
    void GLAPIENTRY glColor3ub(GLubyte r, GLubyte g, GLubyte b)
    {
        // Bytes map to 0..1 for the current colour, so 255 becomes 1 and 51 becomes 0.2, while the
        // recorded arguments keep the raw byte values.
        SetColour(r / 255.0f, g / 255.0f, b / 255.0f, 1);
        Record("glColor3ub", {F(r), F(g), F(b)});
    }
    void GLAPIENTRY glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
    {
        SetColour(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        Record("glColor4ub", {F(r), F(g), F(b), F(a)});
    }
    void GLAPIENTRY glEnable(GLenum cap)
    {
        Record("glEnable", {F(cap)});
    }
    void GLAPIENTRY glDisable(GLenum cap)
    {
        Record("glDisable", {F(cap)});
    }
    GLboolean GLAPIENTRY glIsEnabled(GLenum cap)
    {
        // Queries enter the list as well, so code that asks about state changes the recorded
        // sequence.
        Record("glIsEnabled", {F(cap)});
        return cap == GL_VERTEX_ARRAY && Recorder().VertexArrayEnabled ? GL_TRUE : GL_FALSE;
    }
    void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination)
    {
        Record("glBlendFunc", {F(source), F(destination)});
    }
    void GLAPIENTRY glAlphaFunc(GLenum func, GLclampf ref)
    {
        Record("glAlphaFunc", {F(func), ref});
    }
    void GLAPIENTRY glDepthFunc(GLenum func)
    {
        Record("glDepthFunc", {F(func)});
    }
    void GLAPIENTRY glShadeModel(GLenum mode)
    {
        Record("glShadeModel", {F(mode)});
    }
    void GLAPIENTRY glHint(GLenum target, GLenum mode)
    {
        Record("glHint", {F(target), F(mode)});
    }
    void GLAPIENTRY glFlush(void)
    {
        Record("glFlush");
    }
    void GLAPIENTRY glFinish(void)
    {
        Record("glFinish");
    }
    void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
    {
        Record("glClearColor", {r, g, b, a});
    }
    void GLAPIENTRY glClearDepth(GLclampd depth)
    {
        Record("glClearDepth", {F(depth)});
    }
    void GLAPIENTRY glClear(GLbitfield mask)
    {
        Record("glClear", {F(mask)});
    }
    void GLAPIENTRY glPushAttrib(GLbitfield mask)
    {
        Record("glPushAttrib", {F(mask)});
    }
    void GLAPIENTRY glPopAttrib(void)
    {
        Record("glPopAttrib");
    }
    void GLAPIENTRY glGenTextures(GLsizei n, GLuint *textures)
    {
        // After a reset, a request for three names yields 1, 2 and 3, which makes texture numbers
        // predictable in tests.
        Record("glGenTextures", {F(n)});
        for (GLsizei i = 0; i < n; ++i)
            textures[i] = Recorder().NextTexture++;
    }
    void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint *)
    {
        // Deleted numbers are not handed out again before the next reset.
        Record("glDeleteTextures", {F(n)});
    }
    void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
    {
        Record("glBindTexture", {F(target), F(texture)});
    }
    void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                 GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid *)
    {
        Record("glTexImage2D",
               {F(target), F(level), F(internalFormat), F(width), F(height), F(border), F(format), F(type)});
    }
    void GLAPIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                    GLsizei height, GLenum format, GLenum type, const GLvoid *)
    {
        Record("glTexSubImage2D", {F(target), F(level), F(x), F(y), F(width), F(height), F(format), F(type)});
    }
    void GLAPIENTRY glTexParameteri(GLenum target, GLenum name, GLint value)
    {
        Record("glTexParameteri", {F(target), F(name), F(value)});
    }
    void GLAPIENTRY glTexParameterf(GLenum target, GLenum name, GLfloat value)
    {
        Record("glTexParameterf", {F(target), F(name), value});
    }
    void GLAPIENTRY glTexEnvi(GLenum target, GLenum name, GLint value)
    {
        Record("glTexEnvi", {F(target), F(name), F(value)});
    }
    void GLAPIENTRY glTexEnvf(GLenum target, GLenum name, GLfloat value)
    {
        Record("glTexEnvf", {F(target), F(name), value});
    }
    void GLAPIENTRY glPixelStorei(GLenum name, GLint value)
    {
        Record("glPixelStorei", {F(name), F(value)});
    }
    void GLAPIENTRY glReadBuffer(GLenum mode)
    {
        Record("glReadBuffer", {F(mode)});
    }
    void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 GLvoid *)
    {
        // The caller's buffer is left untouched, so it still holds whatever was there before the
        // call.
        Record("glReadPixels", {F(x), F(y), F(width), F(height), F(format), F(type)});
    }
    void GLAPIENTRY glGetFloatv(GLenum name, GLfloat *values)
    {
        // The number of floats written depends on the name: four for the current colour, sixteen
        // for the two matrices and one for anything else. The caller's array must have room for
        // that.
        Record("glGetFloatv", {F(name)});
        if (name == GL_CURRENT_COLOR)
            for (int i = 0; i < 4; ++i)
                values[i] = Recorder().Colour[static_cast<size_t>(i)];
        // The recorder keeps no matrices: it reports all-zero ones.
        else if (name == GL_MODELVIEW_MATRIX || name == GL_PROJECTION_MATRIX)
            std::fill(values, values + 16, 0.0f);
        else
            values[0] = 0;
    }
    void GLAPIENTRY glGetIntegerv(GLenum name, GLint *values)
    {
        Record("glGetIntegerv", {F(name)});
        if (name == GL_VIEWPORT)
        {
            // A fixed answer, whatever glViewport was given; it equals the default size of
            // TRecordingWindow.
            values[0] = values[1] = 0;
            values[2] = 800;
            values[3] = 600;
        }
        else
            values[0] = 0;
    }
    const GLubyte *GLAPIENTRY glGetString(GLenum name)
    {
        Record("glGetString", {F(name)});
        // Static, so the returned pointer stays valid after the call. The same text answers every
        // name.
        static const GLubyte text[] = "recorder";
        return text;
    }
    GLenum GLAPIENTRY glGetError(void)
    {
        // Not recorded, and it reports no error at once, so a loop that drains the error queue
        // ends on its first check.
        return GL_NO_ERROR;
    }
}
