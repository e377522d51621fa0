// Files under the assets folder that are not what they should be (a folder, a FIFO, a link to a
// device, a file far too large, a PNG of too many pixels, a template chain with no end) fail
// quickly with an AssetError naming the file and what is wrong: no hang, no crash, no memory
// taken for them.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture2D.h"
#include "support/Harness.h"
#include "support/Wav.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Reads a big-endian number, the byte order of PNG lengths. Each byte is widened to uint32_t
// before its shift, because a byte of 128 or more shifted by 24 would overflow a signed int.
uint32_t Be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Builds one PNG chunk: length, type, body, CRC. The length counts the body alone, so
// Chunk("IDAT", "x") stores 1 and takes 13 bytes, and an empty body still takes 12.
std::string Chunk(const char* type, const std::string& body) {
    std::string c;
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) c += static_cast<char>((n >> s) & 0xff);
    c += type;
    c += body;
    c += std::string(4, '\0');  // the CRC, which the reader does not check
    return c;
}

// A real 2 x 2 PNG (written by stb_image_write), with an empty IDAT chunk put before its first.
std::string PngWithAnEmptyFirstIdat() {
    // RGBA rows from the top: red and green, then blue and white. Four different colours let the
    // decoding test tell a flipped or shifted picture from a right one.
    const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::string bytes;
    // stb hands over the encoded bytes through the callback, whose context pointer is the string
    // they are appended to. The last argument is the stride: 2 pixels of 4 bytes make 8.
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            static_cast<std::string*>(out)->append(static_cast<char*>(data), size);
        },
        &bytes, 2, 2, 4, px, 8);
    // Walks the chunks from just after the 8-byte signature. Each step skips the body and 12 bytes
    // of framing: IHDR, with its 13-byte body, takes pos from 8 to 33. The loop condition keeps
    // the length and type within the string before they are read.
    size_t pos = 8;
    while (pos + 8 <= bytes.size() && bytes.compare(pos + 4, 4, "IDAT") != 0)
        pos += 12 + Be32(reinterpret_cast<const unsigned char*>(bytes.data() + pos));
    bytes.insert(pos, Chunk("IDAT", ""));
    return bytes;
}

// A PNG whose header claims `side` x `side` pixels, with almost no data behind it.
std::string HugePngHeader(uint32_t side) {
    // Width and height take 4 bytes each, most significant first, and the 5 bytes after them
    // complete the 13 an IHDR body must have.
    std::string ihdr;
    for (uint32_t v : {side, side})
        for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 0xff);
    // The explicit length is needed: without it the string would end at the first zero byte.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", "x") + Chunk("IEND", "");
}

// A file of `bytes` length that takes no room on disk.
void Sparse(const std::string& path, off_t bytes) {
    // fopen does not create missing folders, so the parent has to exist first.
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Growing an empty file this way leaves a hole that reads as zeros, so its reported size is
    // `bytes` though no data was written.
    ASSERT_EQ(::ftruncate(::fileno(f), bytes), 0);
    std::fclose(f);
}

// One bad asset: `make` puts the files in the harness's assets folder, then `load` must throw an
// AssetError. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores, and "Fifo" or "DevZero" in it also selects the skip under Emscripten.
struct Case {
    const char* name;
    std::function<void(support::Harness&)> make;
    std::function<void(support::Harness&)> load;
    std::vector<std::string> says;  // fragments the error must hold
};

const char* kTexture = R"({"type": "Texture2D", "fields": {"m_file": "Textures/T.png"}})";
const char* kSound = R"({"type": "AudioClip", "fields": {"m_file": "Sounds/S.wav"}})";

void LoadTexture(support::Harness& h) {
    h.assets().Load<Texture2D>("Textures/T");
}
void LoadSound(support::Harness& h) {
    h.assets().Load<AudioClip>("Sounds/S");
}

class BoundedAssetFiles : public ::testing::TestWithParam<Case> {};

// Only AssetError is caught, so any other exception fails the case. Every fragment is looked for
// on its own, in no set order, which leaves the rest of the wording free to change.
TEST_P(BoundedAssetFiles, FailWithTheFileAndTheProblemNamed) {
    const Case& c = GetParam();
#ifdef __EMSCRIPTEN__
    // The wasm tests' file system (node's, through Emscripten) has no FIFOs and no devices.
    if (std::string(c.name).find("Fifo") != std::string::npos ||
        std::string(c.name).find("DevZero") != std::string::npos)
        GTEST_SKIP() << "no FIFOs or devices under node";
#endif
    support::Harness h;
    c.make(h);
    try {
        c.load(h);
        ADD_FAILURE() << c.name << " loaded";
    } catch (const AssetError& e) {
        std::string what = e.what();
        for (const std::string& s : c.says)
            EXPECT_NE(what.find(s), std::string::npos) << s << " not in: " << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedAssetFiles,
    ::testing::Values(
        Case{"TextureTooWideWithoutAFile",
             [](support::Harness& h) {
                 // No m_file here: the size comes from the fields alone, and the error is expected
                 // to name the width.
                 h.WriteAsset("Textures/T.json",
                              R"({"type": "Texture2D", "fields": {"m_width": 100000, "m_height": 100000}})");
             },
             LoadTexture,
             {"Textures/T.json", "field 'm_width'", "100000 pixels, more than the limit of 4096"}},
        Case{"PngOfTooManyPixels",
             [](support::Harness& h) {
                 // The whole file is 58 bytes yet claims 529,000,000 pixels, so the limit has to
                 // act on the header's numbers, not on the file's size.
                 h.WriteAsset("Textures/T.png", HugePngHeader(23000));
                 h.WriteAsset("Textures/T.json", kTexture);
             },
             LoadTexture,
             {"Textures/T.json", "field 'm_file'", "Textures/T.png",
              "23000 x 23000 pixels, more than the limit of 4096 x 4096"}},
        Case{"PngThatIsAFolder",
             [](support::Harness& h) {
                 fs::create_directories(h.assetsDir() + "/Textures/T.png");
                 h.WriteAsset("Textures/T.json", kTexture);
             },
             LoadTexture,
             {"Textures/T.png", "is a directory, not a file"}},
        Case{"PngFileTooLarge",
             [](support::Harness& h) {
                 // 1 << 30 is 1,073,741,824 bytes, 16 times the limit for this file. The error
                 // quotes that exact number.
                 Sparse(h.assetsDir() + "/Textures/T.png", off_t(1) << 30);
                 h.WriteAsset("Textures/T.json", kTexture);
             },
             LoadTexture,
             {"Textures/T.png", "1073741824 bytes, more than the limit of 67108864 bytes"}},
        Case{"SoundThatIsAFolder",
             [](support::Harness& h) {
                 fs::create_directories(h.assetsDir() + "/Sounds/S.wav");
                 h.WriteAsset("Sounds/S.json", kSound);
             },
             LoadSound,
             {"Sounds/S.json", "field 'm_file'", "Sounds/S.wav", "is a directory, not a file"}},
        Case{"SoundLinkedToDevZero",
             [](support::Harness& h) {
                 fs::create_directories(h.assetsDir() + "/Sounds");
                 // /dev/zero never reaches an end, so a reader that went on until end of file
                 // would not return.
                 fs::create_symlink("/dev/zero", h.assetsDir() + "/Sounds/S.wav");
                 h.WriteAsset("Sounds/S.json", kSound);
             },
             LoadSound,
             {"Sounds/S.wav", "is a character device, not a regular file"}},
        Case{"SoundThatIsAFifo",
             [](support::Harness& h) {
                 fs::create_directories(h.assetsDir() + "/Sounds");
                 // Nothing ever writes to this FIFO, so a plain blocking open for reading would
                 // wait forever; the kind of file must be found out first.
                 ASSERT_EQ(::mkfifo((h.assetsDir() + "/Sounds/S.wav").c_str(), 0644), 0);
                 h.WriteAsset("Sounds/S.json", kSound);
             },
             LoadSound,
             {"Sounds/S.wav", "is a FIFO, not a regular file"}},
        Case{"SoundTooLong",
             [](support::Harness& h) {
                 // 601,000 samples at 1000 Hz last 601 s, one second over the limit; the low rate
                 // keeps the file small for its length.
                 h.WriteAsset("Sounds/S.wav", support::Wav(1000 * 601, 1000));
                 h.WriteAsset("Sounds/S.json", kSound);
             },
             LoadSound,
             {"Sounds/S.wav", "601 s of sound, more than the limit of 600 s"}},
        Case{"SoundOfAnAbsurdRate",
             [](support::Harness& h) {
                 // Ten samples at 1 Hz last 10 s, well within the length limit, so the rate alone
                 // is at fault.
                 h.WriteAsset("Sounds/S.wav", support::Wav(10, 1));
                 h.WriteAsset("Sounds/S.json", kSound);
             },
             LoadSound,
             {"Sounds/S.wav", "a sample rate of 1 Hz"}},
        Case{"TemplateFileTooLarge",
             [](support::Harness& h) {
                 Sparse(h.assetsDir() + "/Resources/Prefabs/Big.json", off_t(1) << 30);
             },
             [](support::Harness& h) { h.assets().LoadTemplateOrThrow("Prefabs/Big"); },
             {"Prefabs/Big.json", "more than the limit of 16777216 bytes"}},
        Case{"TemplateThatIsAFifo",
             [](support::Harness& h) {
                 fs::create_directories(h.assetsDir() + "/Resources/Prefabs");
                 ASSERT_EQ(::mkfifo((h.assetsDir() + "/Resources/Prefabs/F.json").c_str(), 0644), 0);
             },
             [](support::Harness& h) { h.assets().LoadTemplateOrThrow("Prefabs/F"); },
             {"Prefabs/F.json", "is a FIFO"}},
        Case{"ThreeThousandChainedTemplates",
             [](support::Harness& h) {
                 // T0 names T1, and so on up to T2999, which names T3000. The chain does end, and
                 // each file is tiny and valid: only the depth is wrong, and the error must still
                 // name T0.json, where the load began.
                 for (int i = 0; i < 3000; ++i)
                     h.WriteAsset("Resources/Chain/T" + std::to_string(i) + ".json",
                                  R"({"id": "t", "children": [{"template": "Chain/T)" +
                                      std::to_string(i + 1) + "\"}]}");
                 h.WriteAsset("Resources/Chain/T3000.json", R"({"id": "end"})");
             },
             [](support::Harness& h) { h.assets().LoadTemplateOrThrow("Chain/T0"); },
             {"Chain/T0.json", "templates and assets nested more than 32 deep"}},
        Case{"DuplicateKey",
             [](support::Harness& h) {
                 h.WriteAsset("Resources/Prefabs/Twice.json", R"({"id": "a", "name": "x", "name": "y"})");
             },
             [](support::Harness& h) { h.assets().LoadTemplateOrThrow("Prefabs/Twice"); },
             {"Prefabs/Twice.json", "key 'name' is given twice in one object"}},
        Case{"NestedTooDeep",
             [](support::Harness& h) {
                 // The brackets are balanced, so this is well-formed JSON whose only fault is
                 // being 5000 deep, five times the limit.
                 h.WriteAsset("Resources/Prefabs/Deep.json",
                              R"({"id": "a", "x": )" + std::string(5000, '[') + std::string(5000, ']') + "}");
             },
             [](support::Harness& h) { h.assets().LoadTemplateOrThrow("Prefabs/Deep"); },
             {"Prefabs/Deep.json", "nested more than 1000 deep"}}),
    [](const auto& i) { return std::string(i.param.name); });

// Each file within its own budget of objects, but the templates one load builds on the way add
// up: the whole load is held to one budget.
TEST(BoundedAssetFiles, ALoadIsHeldToOneBudgetOfObjects) {
    support::Harness h;
    std::string kids;
    // The first child takes no comma, which keeps the array valid JSON. Each {} counts as one
    // object to build.
    for (int k = 0; k < 90000; ++k) kids += k ? ",{}" : "{}";
    h.WriteAsset("Resources/Big/T3.json", R"({"id": "t", "children": [)" + kids + "]}");
    // T0 names T1, T1 names T2 and T2 names T3, so the 90,000 children are built once for T3 and
    // again for each template above it. From T2 that makes 180,000, under the budget; from T0 it
    // would reach 360,000.
    for (int i = 2; i >= 0; --i)
        h.WriteAsset("Resources/Big/T" + std::to_string(i) + ".json",
                     R"({"id": "t", "children": [{"template": "Big/T)" + std::to_string(i + 1) + "\"}]}");
    EXPECT_NO_THROW(h.assets().LoadTemplateOrThrow("Big/T2"));  // 180,000 objects built
    // Without this, T2 and T3 could come from the cache, and the load from T0 would no longer have
    // to build them within its own budget.
    h.assets().ClearCache();
    try {
        h.assets().LoadTemplateOrThrow("Big/T0");
        ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("loading it builds more than 250000 objects"), std::string::npos)
            << e.what();
    }
}

TEST(BoundedAssetFiles, APngWhoseFirstIdatChunkIsEmptyDecodes) {
    std::string png = PngWithAnEmptyFirstIdat();
    Texture2D t;
    std::string why;
    // `why` receives the decoder's reason, shown if the decoding fails.
    ASSERT_TRUE(t.DecodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), &why)) << why;
    ASSERT_EQ(t.width(), 2);
    EXPECT_EQ(t.GetPixel32(0, 1), (Color32{255, 0, 0, 255}));  // the top-left pixel, rows flipped
    // Row 0 is the bottom one, so (1, 0) is the last pixel written, the white one. With the red
    // corner above, this checks both rows and both columns.
    EXPECT_EQ(t.GetPixel32(1, 0), (Color32{255, 255, 255, 255}));
}

}  // namespace
