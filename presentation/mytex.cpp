#include "presentation/mytex.h"

#include "engine/eng_engine.h"
#include "engine/eng_file.h"
#include "engine/eng_log.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kGlRgba8 = 0x8058;
constexpr int kGlRgba = 0x1908;
// Largest ancillary chunk libpng may allocate while reading (text, colour profiles and the like).
constexpr png_alloc_size_t kMaxPngChunk = 8 * 1024 * 1024;

// Everything the libpng reading steps share. Plain data only: libpng leaves a failing read with longjmp,
// which skips destructors, so the buffers live with the caller.
struct TPngRead
{
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    FILE *File = nullptr;
    char Message[256] = {};
    // The first warning, which often says why libpng gave up (a header beyond the size limits, for one).
    char Warning[256] = {};
    int Width = 0, Height = 0, ColorType = 0, Channels = 0;
    std::vector<uint8_t> *Bytes = nullptr;
    std::vector<png_bytep> *Rows = nullptr;
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto *read = static_cast<TPngRead *>(png_get_error_ptr(png));
    std::snprintf(read->Message, sizeof read->Message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp message)
{
    auto *read = static_cast<TPngRead *>(png_get_error_ptr(png));
    if (read->Warning[0] == '\0')
        std::snprintf(read->Warning, sizeof read->Warning, "%s", message);
}

void ReadFromFile(png_structp png, png_bytep data, size_t length)
{
    auto *read = static_cast<TPngRead *>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, read->File) != length)
        png_error(png, "the file ends early (truncated)");
}

// Reads the header, sets the transforms that give 8-bit grey, grey + alpha, RGB or RGBA samples, and reads
// every row. Returns false with read.Message set when libpng gives up.
bool ReadPngRows(TPngRead &read)
{
    if (setjmp(png_jmpbuf(read.Png)))
        return false;

    png_set_read_fn(read.Png, &read, ReadFromFile);
    png_set_sig_bytes(read.Png, 8);
    // A header claiming larger dimensions fails in png_read_info, before any row buffer exists.
    png_set_user_limits(read.Png, kMaxPngDimension, kMaxPngDimension);
    png_set_chunk_malloc_max(read.Png, kMaxPngChunk);
    // Only IHDR, PLTE, tRNS, IDAT and IEND matter here; every other chunk is skipped unread, because libpng
    // allocates and clears a buffer of the length a text chunk claims (a 300-byte file claiming a 1.9 GB
    // zTXt chunk took 1.9 GB and five seconds) before it finds the file too short.
    png_set_keep_unknown_chunks(read.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(read.Png, read.Info);

    read.Width = static_cast<int>(png_get_image_width(read.Png, read.Info));
    read.Height = static_cast<int>(png_get_image_height(read.Png, read.Info));
    read.ColorType = png_get_color_type(read.Png, read.Info);
    const int bitDepth = png_get_bit_depth(read.Png, read.Info);

    if (bitDepth == 16)
        png_set_strip_16(read.Png);
    if (read.ColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(read.Png);
    else if (read.ColorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(read.Png);
    png_set_interlace_handling(read.Png);
    png_read_update_info(read.Png, read.Info);

    read.Channels = png_get_channels(read.Png, read.Info);
    const size_t rowBytes = png_get_rowbytes(read.Png, read.Info);
    if (rowBytes != static_cast<size_t>(read.Width) * static_cast<size_t>(read.Channels))
        png_error(read.Png, "unexpected row layout");

    read.Bytes->assign(rowBytes * static_cast<size_t>(read.Height), 0);
    read.Rows->resize(static_cast<size_t>(read.Height));
    for (int row = 0; row < read.Height; ++row)
        (*read.Rows)[static_cast<size_t>(row)] = read.Bytes->data() + rowBytes * static_cast<size_t>(row);
    png_read_image(read.Png, read.Rows->data());
    // Reading up to IEND also catches a file cut off after its image data.
    png_read_end(read.Png, nullptr);
    return true;
}

// Colour words (red lowest, top byte 0) and, for types 4 and 6, the alpha bytes, from the 8-bit samples.
void StoreSamples(const TPngRead &read, const std::vector<uint8_t> &bytes, TPngImage &image)
{
    const size_t pixels = static_cast<size_t>(read.Width) * static_cast<size_t>(read.Height);
    const bool grey = read.Channels <= 2;
    const bool alpha =
        read.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA || read.ColorType == PNG_COLOR_TYPE_RGB_ALPHA;
    image.Width = read.Width;
    image.Height = read.Height;
    image.ColorType = read.ColorType;
    image.Colors.assign(pixels, 0);
    image.Alpha.assign(alpha ? pixels : 0, 0);
    for (size_t i = 0; i < pixels; ++i)
    {
        const uint8_t *sample = bytes.data() + i * static_cast<size_t>(read.Channels);
        const uint32_t r = sample[0];
        const uint32_t g = grey ? sample[0] : sample[1];
        const uint32_t b = grey ? sample[0] : sample[2];
        image.Colors[i] = r | g << 8 | b << 16;
        if (alpha)
            image.Alpha[i] = sample[read.Channels - 1];
    }
}
} // namespace

namespace
{
// Decodes the PNG file open as file, which it closes.
bool DecodePngFile(FILE *file, TPngImage &image, std::string &error)
{
    png_byte signature[8];
    const size_t signatureBytes = std::fread(signature, 1, sizeof signature, file);
    if (signatureBytes < sizeof signature)
    {
        if (std::ferror(file))
            error = std::strerror(errno);
        else if (signatureBytes == 0)
            error = "empty file";
        else if (png_sig_cmp(signature, 0, signatureBytes) != 0)
            error = "not a PNG file";
        else
            error = "the file ends early (truncated)";
        std::fclose(file);
        return false;
    }
    if (png_sig_cmp(signature, 0, sizeof signature) != 0)
    {
        error = "not a PNG file";
        std::fclose(file);
        return false;
    }

    std::vector<uint8_t> bytes;
    std::vector<png_bytep> rows;
    TPngRead read;
    read.File = file;
    read.Bytes = &bytes;
    read.Rows = &rows;
    read.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, OnPngError, OnPngWarning);
    if (read.Png != nullptr)
        read.Info = png_create_info_struct(read.Png);
    bool ok = false;
    if (read.Info == nullptr)
        std::snprintf(read.Message, sizeof read.Message, "out of memory");
    else
        ok = ReadPngRows(read);
    png_destroy_read_struct(&read.Png, &read.Info, nullptr);
    std::fclose(file);
    if (!ok)
    {
        error = read.Message;
        if (read.Warning[0] != '\0')
            error += std::string(" (") + read.Warning + ")";
        return false;
    }
    StoreSamples(read, bytes, image);
    return true;
}

// Opens a texture file without blocking on a FIFO or a device; only a regular file is accepted.
FILE *OpenTextureFile(const std::string &fileName, struct stat &st, std::string &error)
{
    const int fd = OpenRegularFileForReading(fileName, error);
    if (fd < 0)
        return nullptr;
    FILE *file = fstat(fd, &st) == 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr)
    {
        error = std::strerror(errno);
        close(fd);
    }
    return file;
}

// The texture made from a file's content: a restart loads the same file again, and decoding a large image
// takes more than a second. The file is taken as unchanged while its path, identity, size and modification
// time are; the engine must still hold the texture under its name.
struct TLoadedTexture
{
    std::string FileName;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = -1;
    timespec Modified{};
    uint8_t FlagA = 0, FlagB = 0;
    int ValueC = 0;
    int Width = 0, Height = 0;
    int Texture = 0;

    bool Matches(const std::string &fileName, const struct stat &st, uint8_t flagA, uint8_t flagB,
                 int valueC) const
    {
        return Texture != 0 && FileName == fileName && Device == st.st_dev && Inode == st.st_ino &&
               Size == st.st_size && Modified.tv_sec == st.st_mtim.tv_sec &&
               Modified.tv_nsec == st.st_mtim.tv_nsec && FlagA == flagA && FlagB == flagB && ValueC == valueC;
    }
};

TLoadedTexture LastLoaded;
} // namespace

bool DecodePng(const std::string &fileName, TPngImage &image, std::string &error)
{
    struct stat st;
    FILE *file = OpenTextureFile(fileName, st, error);
    return file != nullptr && DecodePngFile(file, image, error);
}

std::vector<uint32_t> TexturePixels(const TPngImage &image)
{
    const bool alpha = image.ColorType == 4 || image.ColorType == 6;
    const size_t width = image.Width > 0 ? static_cast<size_t>(image.Width) : 0;
    const size_t height = image.Height > 0 ? static_cast<size_t>(image.Height) : 0;
    if (image.ColorType == 3 || image.Colors.size() < width * height ||
        (alpha && image.Alpha.size() < width * height))
        return {};

    std::vector<uint32_t> pixels(width * height, 0);
    for (size_t i = 0; i < height; ++i)
    {
        // Output row 0 is the image's bottom row.
        const size_t source = (height - 1 - i) * width;
        for (size_t j = 0; j < width; ++j)
        {
            const uint32_t a = alpha ? image.Alpha[source + j] : 255;
            pixels[i * width + j] = (image.Colors[source + j] & 0x00FFFFFF) | a << 24;
        }
    }
    return pixels;
}

int LoadTexture(const char *fileName, int *width, int *height, int *bitsPerPixel, uint8_t flagA,
                uint8_t flagB, int valueC)
{
    TPngImage image;
    std::string error;
    struct stat st;
    FILE *file = OpenTextureFile(fileName, st, error);
    if (file != nullptr && LastLoaded.Matches(fileName, st, flagA, flagB, valueC) &&
        EngineTextures->HoldsTexture(fileName, LastLoaded.Texture))
    {
        std::fclose(file);
        *width = LastLoaded.Width;
        *height = LastLoaded.Height;
        *bitsPerPixel = 32;
        return LastLoaded.Texture;
    }
    if (file == nullptr || !DecodePngFile(file, image, error))
    {
        LogLine(std::string("texture ") + fileName + ": " + error);
        return 0;
    }
    if (image.ColorType == 3)
        return 0;
    LogLine(std::string("texture ") + fileName + " decoded (" + std::to_string(image.Width) + " x " +
            std::to_string(image.Height) + ")");

    const std::vector<uint32_t> pixels = TexturePixels(image);
    const int imageWidth = image.Width;
    const int imageHeight = image.Height;
    // The decoded image goes before the engine makes its own copy of the pixels: at the size limit each
    // copy is 64 MB.
    image = TPngImage{};
    *width = imageWidth;
    *height = imageHeight;
    *bitsPerPixel = 32;
    const int texture = EngineTextures->CreateTexture(fileName, kGlRgba8, kGlRgba, imageWidth, imageHeight,
                                                      pixels.data(), flagA, flagB, valueC);
    LastLoaded = TLoadedTexture{fileName, st.st_dev, st.st_ino,  st.st_size,  st.st_mtim, flagA,
                                flagB,    valueC,    imageWidth, imageHeight, texture};
    return texture;
}
