#include "engine/eng_engine.h"
#include "presentation/mytex.h"
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/game_fixture.h"
#include "support/reliability_child.h"
#include "support/run_command.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Peak memory allowed for a run that loads the texture, whatever the file holds.
constexpr long kMaxPeakRssKb = 200 * 1024;
// Under AddressSanitizer the peak is mostly the sanitizer's own (shadow memory, quarantine).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakIsTheGames = false;
#else
constexpr bool kPeakIsTheGames = true;
#endif

void AppendBigEndian(std::string &bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(value >> shift));
}

void AppendChunk(std::string &bytes, const char *type, const std::string &data)
{
    AppendBigEndian(bytes, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    bytes += body;
    AppendBigEndian(bytes, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()),
                                                       static_cast<uInt>(body.size()))));
}

// The signature, the header of an image of 8-bit samples and its palette, if any.
std::string PngStart(uint32_t width, uint32_t height, uint8_t colorType, const std::string &palette = "")
{
    std::string header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header.push_back(8);
    header.push_back(static_cast<char>(colorType));
    header.append(3, '\0');
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(bytes, "IHDR", header);
    if (!palette.empty())
        AppendChunk(bytes, "PLTE", palette);
    return bytes;
}

// A PNG file whose rows come from row(y) (the filter byte is added here), compressed a row at a time so that
// large images need no large buffer.
std::string Png(uint32_t width, uint32_t height, uint8_t colorType,
                const std::function<std::string(uint32_t)> &row, const std::string &palette = "")
{
    std::string bytes = PngStart(width, height, colorType, palette);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::string packed;
    char buffer[65536];
    for (uint32_t y = 0; y <= height; ++y)
    {
        std::string raw;
        if (y < height)
        {
            raw.push_back('\0');
            raw += row(y);
        }
        stream.next_in = reinterpret_cast<Bytef *>(raw.data());
        stream.avail_in = static_cast<uInt>(raw.size());
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do
        {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            packed.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    AppendChunk(bytes, "IDAT", packed);
    AppendChunk(bytes, "IEND", "");
    return bytes;
}

// A well-formed file whose header claims the size, with a few bytes of image data.
std::string PngClaimingSize(uint32_t width, uint32_t height)
{
    std::string bytes = PngStart(width, height, 6);
    const Bytef raw[5] = {0, 1, 2, 3, 4};
    Bytef packed[64];
    uLongf packedSize = sizeof packed;
    compress(packed, &packedSize, raw, sizeof raw);
    AppendChunk(bytes, "IDAT", std::string(reinterpret_cast<const char *>(packed), packedSize));
    AppendChunk(bytes, "IEND", "");
    return bytes;
}

// A header followed by the start of a compressed text chunk that claims almost 2 GB (found by fuzz/png_fuzz).
std::string PngWithHugeTextChunk()
{
    std::string bytes = PngStart(2, 2, 6);
    AppendBigEndian(bytes, 0x7fff0000);
    bytes += std::string("zTXtk\0\0xxxx", 11);
    return bytes;
}

// Two pixels, red and blue, by palette index.
std::string PaletteImage()
{
    return Png(
        2, 1, 3,
        [](uint32_t) {
            return std::string{0, 1};
        },
        std::string("\xff\0\0\0\0\xff", 6));
}

std::string RgbaImage(uint32_t width, uint32_t height)
{
    return Png(width, height, 6, [&](uint32_t y) { return std::string(width * 4, static_cast<char>(y)); });
}

// The header, palette and first image data of a file, without its end.
std::string Truncated(const std::string &bytes)
{
    return bytes.substr(0, bytes.size() / 2);
}

struct TTextureCase
{
    const char *Name;
    std::function<std::string()> Bytes; // nullptr: no file
    bool Logged;                        // one "texture" line in the log
    bool Large = false;                 // holds or claims a lot of data
};

const std::vector<TTextureCase> &TextureCases()
{
    static const std::vector<TTextureCase> cases = {
        {"missing", nullptr, true},
        {"empty", [] { return std::string(); }, true},
        {"not a PNG", [] { return std::string("[draw]\nparticles=1\n"); }, true},
        {"truncated", [] { return Truncated(RgbaImage(64, 64)); }, true},
        // Palette images are refused without a message.
        {"palette", PaletteImage, false},
        {"one pixel", [] { return Png(1, 1, 2, [](uint32_t) { return std::string("\x10\x20\x30"); }); },
         false},
        {"header of a million by a million pixels", [] { return PngClaimingSize(1000000, 1000000); }, true},
        // The largest image taken, a few kilobytes unpacked into 64 MB of pixels.
        {"at the size limit", [] { return RgbaImage(kMaxPngDimension, kMaxPngDimension); }, false, true},
        {"at the size limit, truncated",
         [] { return Truncated(RgbaImage(kMaxPngDimension, kMaxPngDimension)); }, true, true},
        {"a text chunk claiming 2 GB", PngWithHugeTextChunk, true, true},
    };
    return cases;
}

// The arguments that run a copy of pinclimb-sim placed in folder beside its data/ folder (a portable copy),
// so that it reads the texture planted there, with its log in folder/log.txt.
std::vector<std::string> SimBesideItsData(const fs::path &folder, const std::vector<std::string> &options)
{
    const fs::path copy = folder / "pinclimb-sim";
    if (!fs::exists(copy))
        fs::copy_file(BuiltProgram("pinclimb-sim"), copy);
    std::vector<std::string> args = {copy.string(), "--log", (folder / "log.txt").string()};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

int TextureLogLines(const std::string &log)
{
    std::istringstream in(log);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.find("data/textures/speeder.png: ") != std::string::npos;
    return lines;
}

TEST(ReliabilityTexture, BadSpeederImagesLeaveTheGameRunningInBoundedMemory)
{
    for (const TTextureCase &c : TextureCases())
    {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        fs::create_directories(folder.Path() / "data" / "textures");
        if (c.Bytes)
            std::ofstream(folder.Path() / "data" / "textures" / "speeder.png", std::ios::binary) << c.Bytes();

        const TChildRun run = RunChild(SimBesideItsData(folder.Path(), {"--updates", "600", "--json", "-"}),
                                       {.Folder = folder.Path()});

        ASSERT_FALSE(run.TimedOut);
        ASSERT_EQ(run.ExitStatus, 0) << Describe(run);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out.rfind("{\"update\":600,", 0), 0u) << run.Out.substr(0, 200);
        const std::string log = ReadWholeFile(folder.Path() / "log.txt");
        EXPECT_EQ(TextureLogLines(log), c.Logged ? 1 : 0) << log;
        if (kPeakIsTheGames)
        {
            EXPECT_LT(run.PeakRssKb, kMaxPeakRssKb);
        }
    }
}

int DecodedLines(const std::string &log)
{
    int lines = 0;
    for (size_t at = log.find(" decoded ("); at != std::string::npos; at = log.find(" decoded (", at + 1))
        ++lines;
    return lines;
}

TEST(ReliabilityTexture, ALargeTextureIsDecodedOnceForAllRestartsAndHeldOnce)
{
    // Every game over and restart loads the texture again; at 4096 x 4096 decoding it froze play for more
    // than a second each time, and the simulator kept a decoded copy per restart.
    // One decoded image is 64 MB; the peaks measured were 157 MB without OpenGL and 268 MB with Mesa's
    // software renderer, which holds a copy of its own.
    struct TCase
    {
        const char *Name;
        std::vector<std::string> Options;
        long MaxPeakRssKb;
    } cases[] = {
        {"without OpenGL", {}, kMaxPeakRssKb},
        {"with an offscreen OpenGL context", {"--frame", "frame.tga"}, 350 * 1024},
    };
    TTempFolder folder;
    fs::create_directories(folder.Path() / "data" / "textures");
    std::ofstream(folder.Path() / "data" / "textures" / "speeder.png", std::ios::binary)
        << RgbaImage(kMaxPngDimension, kMaxPngDimension);
    // Three balls dropped off the table, twice: two game overs, each followed by a restart.
    const fs::path drops = folder.Path() / "drops.txt";
    for (int update = 2; update <= 12; update += 2)
        std::ofstream(drops, std::ios::app) << update << " ball 0 -40 0 -1\n";
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args =
            SimBesideItsData(folder.Path(), {"--updates", "20", "--input", drops.string(), "--json", "-"});
        args.insert(args.end(), c.Options.begin(), c.Options.end());

        const TChildRun run = RunChild(args, {.Folder = folder.Path(), .Timeout = std::chrono::seconds(300)});

        ASSERT_FALSE(run.TimedOut);
        ASSERT_EQ(run.ExitStatus, 0) << Describe(run);
        EXPECT_NE(run.Out.find("\"games_over\":2"), std::string::npos)
            << run.Out.substr(run.Out.size() - 300);
        const std::string log = ReadWholeFile(folder.Path() / "log.txt");
        EXPECT_EQ(DecodedLines(log), 1) << log;
        if (kPeakIsTheGames)
        {
            EXPECT_LT(run.PeakRssKb, c.MaxPeakRssKb);
        }
    }
}

TEST(ReliabilityTexture, ATextureFileChangedBetweenGamesIsDecodedAgain)
{
    // The same path with other content (another size, a later time): the new image is taken at the restart.
    TTempFolder folder;
    fs::create_directories(folder.Path() / "data" / "textures");
    const fs::path texture = folder.Path() / "data" / "textures" / "speeder.png";
    std::ofstream(texture, std::ios::binary) << RgbaImage(8, 8);
    std::optional<TChild> sim;
    sim.emplace(SimBesideItsData(folder.Path(), {"--autoplay", "--games", "3", "--json", "-"}),
                TChildStart{.Folder = folder.Path(), .Env = EnvironmentWith({})});
    // Replaced while the first game is played.
    ASSERT_TRUE(WaitFor(
        [&] { return ReadWholeFile(folder.Path() / "log.txt").find("decoded (8 x 8)") != std::string::npos; },
        std::chrono::seconds(30)));
    const std::string bigger = RgbaImage(16, 16);
    std::ofstream(folder.Path() / "new.png", std::ios::binary) << bigger;
    fs::rename(folder.Path() / "new.png", texture);
    ASSERT_EQ(sim->Wait(std::chrono::seconds(120)), std::optional<int>(0));
    const std::string log = ReadWholeFile(folder.Path() / "log.txt");
    EXPECT_EQ(DecodedLines(log), 2) << log;
    EXPECT_NE(log.find("decoded (16 x 16)"), std::string::npos) << log;
}

// An engine that keeps its own copy of the pixels, as a real one does.
class TCopyingTextures : public TEngineTextures
{
  public:
    int CreateTexture(const char *, int, int, int width, int height, const uint32_t *pixels, uint8_t, uint8_t,
                      int) override
    {
        Copy.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        return 1;
    }
    void BindTexture(int) override
    {
    }
    std::vector<uint32_t> Copy;
};

TEST(ReliabilityTexture, LoadTextureOfLargeImagesStaysInBoundedMemory)
{
    if (!kPeakIsTheGames)
        GTEST_SKIP() << "peak memory is not measured under AddressSanitizer";
    for (const TTextureCase &c : TextureCases())
    {
        if (!c.Large)
            continue;
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const std::string path = (folder.Path() / "image.png").string();
        std::ofstream(path, std::ios::binary) << c.Bytes();

        // Measured in a child of its own, whose peak is its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            TCopyingTextures textures;
            EngineTextures = &textures;
            int width = 0, height = 0, bits = 0;
            const int texture = LoadTexture(path.c_str(), &width, &height, &bits, 0, 1, 0);
            _exit(texture == 1 && width == kMaxPngDimension && textures.Copy.size() == 1u << 24 ? 0
                  : texture == 0                                                                ? 1
                                                                                                : 2);
        }
        int status = 0;
        rusage usage{};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.Logged ? 1 : 0);
        EXPECT_LT(usage.ru_maxrss, kMaxPeakRssKb);
    }
}
} // namespace
