// Ogg Vorbis clips: every shipped sound decodes to what its WAV holds (rate, channels, length,
// the waveform within the codec's loss), and a broken file is an asset error naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/audio/AudioClip.h"
#include "support/Harness.h"
#include "support/Wav.h"

using namespace engine;

namespace {

// A file that cannot be opened gives an empty string, since the iterator of a failed stream equals
// the end iterator at once. Binary mode keeps the bytes unchanged on platforms that translate line
// ends.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The JSON files drive the loop, so each of them needs a WAV of the same stem beside it to compare
// with.
TEST(OggVorbis, EveryShippedClipIsAnOggThatSoundsLikeItsWav) {
    support::HarnessOptions o;
    o.assetsDir = DEEPLINE_SOURCE_ASSETS;
    support::Harness h(o);
    int clips = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(o.assetsDir) / "Sounds")) {
        if (entry.path().extension() != ".json") continue;
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++clips;
        auto clip = h.assets().Load<AudioClip>("Sounds/" + name);
        EXPECT_EQ(std::filesystem::path(clip->file()).extension(), ".ogg") << "the clip points at its .ogg";
        AudioClip wav;
        std::string why;
        // The reference is read straight from its path, not through the asset loader that is being
        // compared with it.
        ASSERT_TRUE(wav.LoadWav((entry.path().parent_path() / (name + ".wav")).string(), &why)) << why;
        EXPECT_EQ(clip->sampleRate(), wav.sampleRate());
        EXPECT_EQ(clip->channels(), wav.channels());
        // Equal sizes are a precondition of the loop below, which reads both sample lists with one
        // index.
        ASSERT_EQ(clip->samples().size(), wav.samples().size()) << "the stream keeps the WAV's exact length";
        // The difference is small against the signal: the loss of a lossy codec, not a shifted,
        // doubled or mangled stream.
        double signal = 0, noise = 0;
        for (size_t i = 0; i < wav.samples().size(); ++i) {
            // Doubles hold the sums: the square of one full-scale sample is about 1.07e9, so three
            // of them would already overflow a 32-bit int.
            double a = wav.samples()[i], b = clip->samples()[i];
            signal += a * a;
            noise += (a - b) * (a - b);
        }
        // A silent WAV would make the ratio below a division by zero.
        ASSERT_GT(signal, 0);
        // A ratio of 0.05 is about 13 dB. A stream at twice the amplitude would have noise equal
        // to its signal, a ratio of 1.
        EXPECT_LT(noise / signal, 0.05)
            << "signal to noise " << 10 * std::log10(signal / std::max(noise, 1.0)) << " dB";
    }
    // Without a lower bound, a folder with no JSON files would pass with nothing compared.
    EXPECT_GE(clips, 5);
}

TEST(OggVorbis, ABrokenFileIsAnAssetErrorNamingIt) {
    const std::string good = ReadFile(std::filesystem::path(DEEPLINE_SOURCE_ASSETS) / "Sounds" / "Click.ogg");
    // The cut at 40 bytes and the overwriting from byte 60 both need a real file longer than that.
    ASSERT_GT(good.size(), 200u);
    struct Case {
        std::string bytes;
        const char* problem;
    };
    std::string mangled = good;
    // The first 60 bytes stay, so the file still begins like an Ogg stream and fails later than
    // the first two cases do. The pattern wraps at 256 (byte 60 becomes 2220 mod 256 = 172) and is
    // the same on every run.
    for (size_t i = 60; i < mangled.size(); ++i) mangled[i] = static_cast<char>(i * 37);
    for (const Case& c : {Case{"", "not an Ogg file"}, Case{support::Wav(100, 22050), "not an Ogg file"},
                          Case{good.substr(0, 40), "not a readable Ogg Vorbis stream"},
                          Case{mangled, "not a readable Ogg Vorbis stream"}}) {
        // A harness for each case keeps one case's files and loaded assets out of the next.
        support::Harness bad;
        bad.WriteAsset("Sounds/Bad.ogg", c.bytes);
        bad.WriteAsset("Sounds/Bad.json", R"({"type": "AudioClip", "fields": {"m_file": "Sounds/Bad.ogg"}})");
        try {
            bad.assets().Load<AudioClip>("Sounds/Bad");
            // Reached only when the load returns without throwing.
            ADD_FAILURE() << c.problem;
        } catch (const AssetError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("Sounds/Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find("Sounds/Bad.ogg"), std::string::npos) << what;
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
        }
    }
    support::Harness missing;
    missing.WriteAsset("Sounds/Gone.json",
                       R"({"type": "AudioClip", "fields": {"m_file": "Sounds/Gone.ogg"}})");
    EXPECT_THROW(missing.assets().Load<AudioClip>("Sounds/Gone"), AssetError);
}
