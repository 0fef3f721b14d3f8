/*
 * Checks the way from a PNG file to the pixel words handed to the engine. Files are written with
 * libpng, or put together chunk by chunk when the header must claim more than the data holds, and
 * LoadTexture's result lands in a recorder installed as EngineTextures. DecodePng and
 * TexturePixels are also called directly where the decoded image or the error text matters.
 * EngineTextures is global, so the fixture swaps it before each test and restores it afterwards.
 */
#include "engine/eng_engine.h"
#include "engine/eng_headless.h"
#include "engine/eng_log.h"
#include "presentation/mytex.h"
#include "presentation/pin_tex.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Pixel words as the engine receives them: red lowest, alpha highest.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Each argument has to be within 0 to 255, since a larger one would spill into the next
    // channel. Opaque blue, Rgba(0, 0, 255, 255), is 0xFFFF0000.
    return r | g << 8 | b << 16 | a << 24;
}

class TTextureRecorder : public TEngineTextures
{
  public:
    std::vector<THeadlessTexture> Calls;

    int CreateTexture(const char *name, int internalFormat, int format, int width, int height,
                      const uint32_t *pixels, uint8_t flagA, uint8_t flagB, int valueC) override
    {
        // The pixels are copied so that tests can read them after LoadTexture has returned,
        // without depending on the caller's buffer. The cast makes the product a size_t rather
        // than an int.
        Calls.push_back({name, internalFormat, format, width, height,
                         std::vector<uint32_t>(pixels, pixels + static_cast<size_t>(width) * height), flagA,
                         flagB, valueC});
        // Counted after the push, so the first texture is 41, well apart from the 0 that means no
        // texture. Clearing Calls starts again at 41.
        return 40 + static_cast<int>(Calls.size());
    }
    void BindTexture(int) override
    {
    }
};

// What the test writes with libpng: rows top first, samples packed as PNG stores them.
struct TPngFile
{
    int Width = 1, Height = 1, ColorType = PNG_COLOR_TYPE_RGB, BitDepth = 8;
    std::vector<uint8_t> Samples = {};
    std::vector<png_color> Palette = {};
    bool Interlaced = false;
    // A tRNS colour for truecolour images.
    bool Transparent = false;
};

// Returns false when the sample count doesn't fit the size and format, when the file can't be
// opened or closed, or when libpng reports an error. The sample check comes first, so a badly
// written case leaves no file.
bool WritePng(const std::string &path, const TPngFile &file)
{
    // Greyscale and palette images both have one sample per pixel.
    const int channels = file.ColorType == PNG_COLOR_TYPE_RGB          ? 3
                         : file.ColorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : file.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                       : 1;
    // Rows are padded to whole bytes: two 1-bit pixels need (2 + 7) / 8 = 1 byte, and one 16-bit
    // RGBA pixel needs (64 + 7) / 8 = 8.
    const size_t rowBytes = (static_cast<size_t>(file.Width) * channels * file.BitDepth + 7) / 8;
    if (file.Samples.size() != rowBytes * file.Height)
        return false;
    // Built before setjmp, so that an error jumping back there doesn't skip the vector's
    // construction or destruction. libpng wants non-const row pointers although writing only reads
    // them, hence the cast.
    std::vector<png_bytep> rows;
    for (int y = 0; y < file.Height; ++y)
        rows.push_back(const_cast<png_bytep>(file.Samples.data()) + rowBytes * y);

    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value, so the cleanup for the
    // calls below sits in this branch.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, file.Width, file.Height, file.BitDepth, file.ColorType,
                 file.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // precede the image data.
    if (!file.Palette.empty())
        png_set_PLTE(png, info, file.Palette.data(), static_cast<int>(file.Palette.size()));
    if (file.Transparent)
    {
        // All components are zero, so black is the colour marked as transparent.
        png_color_16 colour{};
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    if (file.Interlaced)
        png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a late write error shows up here.
    return std::fclose(out) == 0;
}

// A chunk is length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data. An empty chunk such as IEND therefore takes 4 + 4 + 0 + 4 = 12 bytes.
void AppendChunk(std::string &bytes, const char *type, const std::string &data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    // PNG stores numbers with the highest byte first: a length of 13 becomes 0, 0, 0, 13. The cast
    // to char keeps the low eight bits of each shifted value.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(length >> shift));
    const std::string body = std::string(type, 4) + data;
    bytes += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(crc >> shift));
}

// A well-formed file whose header claims the given size, with one tiny block of image data.
std::string PngClaimingSize(uint32_t width, uint32_t height)
{
    std::string header;
    // A width of 1000000 is 0x000F4240 and is written as 00 0F 42 40.
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>(value >> shift));
    // After the two sizes come bit depth, colour type, compression, filter and interlace, which
    // makes the 13 bytes an IHDR chunk must have.
    header += std::string{8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0};
    // One filter byte and one RGBA pixel, far less than the header promises. The output buffer of
    // 64 bytes is ample for zlib's worst case on five bytes.
    const Bytef raw[5] = {0, 1, 2, 3, 4};
    Bytef packed[64];
    uLongf packedSize = sizeof packed;
    compress(packed, &packedSize, raw, sizeof raw);

    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(bytes, "IHDR", header);
    AppendChunk(bytes, "IDAT", std::string(reinterpret_cast<const char *>(packed), packedSize));
    AppendChunk(bytes, "IEND", "");
    return bytes;
}

class Textures : public ::testing::Test
{
  protected:
    // The process id keeps test processes running at the same time out of each other's files.
    fs::path Folder = fs::temp_directory_path() / ("pinclimb_textures_" + std::to_string(getpid()));
    TTextureRecorder Recorder;
    TEngineTextures *SavedTextures = EngineTextures;

    void SetUp() override
    {
        fs::create_directories(Folder);
        EngineTextures = &Recorder;
    }
    // The global pointer is restored while Recorder still exists, as it would dangle once the
    // fixture is destroyed. The log is closed before its folder is removed.
    void TearDown() override
    {
        EngineTextures = SavedTextures;
        LogClose();
        fs::remove_all(Folder);
    }

    std::string Path(const std::string &name) const
    {
        return (Folder / name).string();
    }
    std::string WriteBytes(const std::string &name, const std::string &bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. Binary mode keeps them unchanged.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string ReadBytes(const std::string &path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Textures, ImagesBecomeRgbaWordsBottomRowFirst)
{
    struct TCase
    {
        const char *Name;
        TPngFile File;
        // The expected words run left to right, starting with the bottom row. The 2 x 2 image has
        // red and green above blue and white, so the order is blue, white, red, green.
        std::vector<uint32_t> Pixels;
    };
    // Grey is repeated in all three colour channels, and images without an alpha channel get 255.
    // Of 16-bit samples the high byte is kept, so AB CD becomes AB. In the 1-bit case 0x40 is
    // binary 01000000, giving a black and then a white pixel. Black stays opaque even when the
    // file marks it as transparent.
    const TCase cases[] = {
        {"truecolour 2 x 2",
         {.Width = 2,
          .Height = 2,
          .ColorType = PNG_COLOR_TYPE_RGB,
          .BitDepth = 8,
          .Samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
         {Rgba(0, 0, 255, 255), Rgba(255, 255, 255, 255), Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255)}},
        {"truecolour with alpha keeps each alpha",
         {.Width = 2,
          .Height = 1,
          .ColorType = PNG_COLOR_TYPE_RGB_ALPHA,
          .BitDepth = 8,
          .Samples = {255, 0, 0, 128, 10, 20, 30, 0}},
         {Rgba(255, 0, 0, 128), Rgba(10, 20, 30, 0)}},
        {"greyscale",
         {.Width = 2, .Height = 1, .ColorType = PNG_COLOR_TYPE_GRAY, .Samples = {0x40, 0xC0}},
         {Rgba(0x40, 0x40, 0x40, 255), Rgba(0xC0, 0xC0, 0xC0, 255)}},
        {"greyscale with alpha",
         {.Width = 1,
          .Height = 2,
          .ColorType = PNG_COLOR_TYPE_GRAY_ALPHA,
          .BitDepth = 8,
          .Samples = {0x10, 0x20, 0x30, 0x40}},
         {Rgba(0x30, 0x30, 0x30, 0x40), Rgba(0x10, 0x10, 0x10, 0x20)}},
        {"1 x 1",
         {.Width = 1, .Height = 1, .ColorType = PNG_COLOR_TYPE_RGB, .Samples = {1, 2, 3}},
         {Rgba(1, 2, 3, 255)}},
        {"16 bits per sample",
         {.Width = 1,
          .Height = 1,
          .ColorType = PNG_COLOR_TYPE_RGB_ALPHA,
          .BitDepth = 16,
          .Samples = {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
         {Rgba(0xAB, 0x12, 0x56, 0x9A)}},
        {"1-bit greyscale",
         {.Width = 2, .Height = 1, .ColorType = PNG_COLOR_TYPE_GRAY, .BitDepth = 1, .Samples = {0x40}},
         {Rgba(0, 0, 0, 255), Rgba(255, 255, 255, 255)}},
        {"truecolour with a transparent colour stays opaque",
         {.Width = 2, .Height = 1, .Samples = {0, 0, 0, 9, 9, 9}, .Transparent = true},
         {Rgba(0, 0, 0, 255), Rgba(9, 9, 9, 255)}},
        {"interlaced",
         {.Width = 2,
          .Height = 2,
          .Samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255},
          .Interlaced = true},
         {Rgba(0, 0, 255, 255), Rgba(255, 255, 255, 255), Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255)}},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::string path = Path("image.png");
        ASSERT_TRUE(WritePng(path, c.File));
        // Emptying the list keeps the index 0 and the texture number 41 valid for every case.
        Recorder.Calls.clear();
        int width = -1, height = -1, bits = -1;

        const int texture = LoadTexture(path.c_str(), &width, &height, &bits, 7, 8, 9);

        ASSERT_EQ(Recorder.Calls.size(), 1u);
        EXPECT_EQ(texture, 41);
        EXPECT_EQ(width, c.File.Width);
        EXPECT_EQ(height, c.File.Height);
        EXPECT_EQ(bits, 32);
        const THeadlessTexture &call = Recorder.Calls[0];
        EXPECT_EQ(call.Name, path);
        EXPECT_EQ(call.InternalFormat, 0x8058);
        EXPECT_EQ(call.Format, 0x1908);
        EXPECT_EQ(call.Width, c.File.Width);
        EXPECT_EQ(call.Height, c.File.Height);
        EXPECT_EQ(call.Pixels, c.Pixels);
        // The three passed-through values differ, so two swapped arguments would be noticed.
        EXPECT_EQ(call.FlagA, 7);
        EXPECT_EQ(call.FlagB, 8);
        EXPECT_EQ(call.ValueC, 9);
    }
}

TEST_F(Textures, BlueLeadsTheBufferAsBytesRGBA)
{
    const std::string path = Path("corners.png");
    ASSERT_TRUE(WritePng(path, {.Width = 2,
                                .Height = 2,
                                .ColorType = PNG_COLOR_TYPE_RGB,
                                .BitDepth = 8,
                                .Samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}}));
    int width = 0, height = 0, bits = 0;
    LoadTexture(path.c_str(), &width, &height, &bits, 0, 1, 0);
    ASSERT_EQ(Recorder.Calls.size(), 1u);

    // Reading the words as bytes shows the memory layout, which is R, G, B, A on a little-endian
    // machine. Bytes 0 to 3 are the bottom left pixel, blue; bytes 8 to 11 are the third word,
    // which starts the top row with red.
    const auto *bytes = reinterpret_cast<const uint8_t *>(Recorder.Calls[0].Pixels.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 8, bytes + 12), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(Textures, PaletteImageIsRefusedWithoutATexture)
{
    const std::string path = Path("palette.png");
    ASSERT_TRUE(WritePng(path, {.Width = 2,
                                .Height = 1,
                                .ColorType = PNG_COLOR_TYPE_PALETTE,
                                .Samples = {0, 1},
                                .Palette = {{255, 0, 0}, {0, 0, 255}}}));
    int width = -1, height = -1, bits = -1;

    EXPECT_EQ(LoadTexture(path.c_str(), &width, &height, &bits, 0, 1, 0), 0);

    // A refusal reaches neither the engine nor the caller's variables, which keep their -1.
    EXPECT_TRUE(Recorder.Calls.empty());
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(bits, -1);
    TPngImage image;
    std::string error;
    // Decoding a palette file succeeds. The refusal comes one step later, when TexturePixels
    // returns no words for colour type 3.
    ASSERT_TRUE(DecodePng(path, image, error));
    EXPECT_EQ(image.ColorType, 3);
    EXPECT_TRUE(TexturePixels(image).empty());
}

TEST_F(Textures, UnreadableFilesAreLoggedOnceAndGiveNoTexture)
{
    const std::string good = Path("good.png");
    ASSERT_TRUE(WritePng(good, {.Width = 64,
                                .Height = 64,
                                .ColorType = PNG_COLOR_TYPE_RGB_ALPHA,
                                .BitDepth = 8,
                                .Samples = std::vector<uint8_t>(64 * 64 * 4, 77)}));
    // The complete file is kept as bytes so that the cases below can cut it at chosen places.
    const std::string whole = ReadBytes(good);
    ASSERT_TRUE(WritePng(Path("wide.png"), {.Width = kMaxPngDimension + 1,
                                            .Height = 1,
                                            .ColorType = PNG_COLOR_TYPE_GRAY,
                                            .BitDepth = 8,
                                            .Samples = std::vector<uint8_t>(kMaxPngDimension + 1, 5)}));

    struct TCase
    {
        const char *Name;
        std::string Path;
    };
    // The signature is 8 bytes, so 5 ends inside it. Twenty bytes are the signature, the chunk's
    // length and type, and the width alone. Taking 12 off the end removes exactly the empty IEND
    // chunk. A directory can be opened for reading on Linux, but reading from it fails.
    const TCase cases[] = {
        {"missing", Path("missing.png")},
        {"empty", WriteBytes("empty.png", "")},
        {"not a PNG", WriteBytes("text.png", "[draw]\nparticles=1\n")},
        {"cut in the signature", WriteBytes("sig.png", whole.substr(0, 5))},
        {"cut in the header", WriteBytes("header.png", whole.substr(0, 20))},
        {"cut in the image data", WriteBytes("data.png", whole.substr(0, whole.size() / 2))},
        {"cut before the end chunk", WriteBytes("end.png", whole.substr(0, whole.size() - 12))},
        {"a million by a million", WriteBytes("huge.png", PngClaimingSize(1000000, 1000000))},
        {"one column too wide", Path("wide.png")},
        {"a directory", Folder.string()},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::string logPath = Path("log.txt");
        // The same log path serves every case, so opening has to start an empty file for the count
        // of one line to hold.
        LogOpen(logPath.c_str());
        Recorder.Calls.clear();
        int width = -1, height = -1, bits = -1;

        EXPECT_EQ(LoadTexture(c.Path.c_str(), &width, &height, &bits, 0, 1, 0), 0);

        // Closed before it is read back, so that buffered text has reached the file.
        LogClose();
        EXPECT_TRUE(Recorder.Calls.empty());
        EXPECT_EQ(width, -1);
        std::istringstream log(ReadBytes(logPath));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        // Must stop on a mismatch, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.Path), std::string::npos) << lines[0];
        TPngImage image;
        std::string error;
        // Decoding again gives the reason by itself, and the logged line has to contain that text
        // as well as the path. The log is already closed, so this second attempt can't change the
        // lines just read.
        EXPECT_FALSE(DecodePng(c.Path, image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(lines[0].find(error), std::string::npos) << lines[0];
    }
}

TEST_F(Textures, SizeLimitIsInclusive)
{
    const std::string path = Path("widest.png");
    // Exactly the limit is accepted, while the test above refuses one column more. The height of 1
    // keeps the image small.
    ASSERT_TRUE(WritePng(path, {.Width = kMaxPngDimension,
                                .Height = 1,
                                .ColorType = PNG_COLOR_TYPE_GRAY,
                                .BitDepth = 8,
                                .Samples = std::vector<uint8_t>(kMaxPngDimension, 5)}));
    TPngImage image;
    std::string error;
    ASSERT_TRUE(DecodePng(path, image, error)) << error;
    EXPECT_EQ(image.Width, kMaxPngDimension);
    EXPECT_EQ(image.Colors.size(), static_cast<size_t>(kMaxPngDimension));
}

TEST_F(Textures, HugeHeaderIsRefusedForItsSize)
{
    const std::string path = WriteBytes("huge.png", PngClaimingSize(1000000, 1000000));
    TPngImage image;
    std::string error;

    EXPECT_FALSE(DecodePng(path, image, error));

    // The file also lacks almost all its image data, so the wording shows which check refused it:
    // the size has to be tested before any data is read. The empty Colors shows that no pixels
    // were handed back.
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
    EXPECT_TRUE(image.Colors.empty());
}

TEST_F(Textures, ShippedSpeederIsAnArrowPointingUp)
{
    const fs::path saved = fs::current_path();
    // LoadSpeederTexture uses a path relative to the working directory, which belongs to the whole
    // process and is put back right after the call.
    fs::current_path(PINCLIMB_SOURCE_DIR);
    LoadSpeederTexture();
    fs::current_path(saved);

    ASSERT_EQ(Recorder.Calls.size(), 1u);
    EXPECT_EQ(SpeederTexture, 41);
    const THeadlessTexture &call = Recorder.Calls[0];
    EXPECT_EQ(call.Name, "data/textures/speeder.png");
    EXPECT_EQ(call.FlagA, 0);
    EXPECT_EQ(call.FlagB, 1);
    EXPECT_EQ(call.ValueC, 0);

    TPngImage image;
    std::string error;
    ASSERT_TRUE(DecodePng(std::string(PINCLIMB_SOURCE_DIR) + "/data/textures/speeder.png", image, error))
        << error;
    EXPECT_EQ(image.ColorType, 6);
    ASSERT_EQ(call.Width, image.Width);
    // Image rows top first: the head is wide near the top, the shaft narrow near the bottom, corners clear.
    auto opaqueRun = [&](int row) {
        // Counts all pixels in the row with alpha above 128, adjacent or not; each comparison adds
        // 0 or 1.
        int run = 0;
        for (int x = 0; x < image.Width; ++x)
            run += image.Alpha[static_cast<size_t>(row * image.Width + x)] > 128;
        return run;
    };
    // Multiplying first keeps the integer division useful: at height 64 the rows are 25 and 51,
    // whereas 4 / 10 on its own would be 0.
    const int headRow = image.Height * 4 / 10, shaftRow = image.Height * 8 / 10;
    EXPECT_GT(opaqueRun(headRow), opaqueRun(shaftRow));
    EXPECT_GT(opaqueRun(shaftRow), 0);
    // A row a tenth of the way down must be narrower than the head, so an arrow pointing down or a
    // plain block would fail.
    EXPECT_LT(opaqueRun(image.Height / 10), opaqueRun(headRow));
    // The first and last entries are the top left and bottom right corners.
    EXPECT_EQ(image.Alpha[0], 0);
    EXPECT_EQ(image.Alpha.back(), 0);
}
} // namespace
