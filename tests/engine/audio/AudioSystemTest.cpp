// The engine's audio interface on the null device: clips from WAV files, one-shots that end,
// loops that stay, the master mute and the pause, and one log line for a silent device.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/audio/AudioSystem.h"
#include "support/Harness.h"
#include "support/Wav.h"

using namespace engine;

namespace {

// A mono 16-bit WAV of `n` samples at `rate`, sample i holding 100 i.
std::string Wav(int n, int rate) {
    return support::Wav(static_cast<size_t>(n), static_cast<uint32_t>(rate),
                        [](size_t i) { return static_cast<int16_t>(i * 100); });
}

std::shared_ptr<AudioClip> Clip(double seconds) {
    auto c = std::make_shared<AudioClip>();
    c->SetSamples(std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 1000), 1, 1000);
    return c;
}

}  // namespace

TEST(AudioClip, LoadsItsWavAndABrokenOneNamesTheFile) {
    support::Harness h;
    h.WriteAsset("Sounds/Beep.wav", Wav(2205, 22050));
    h.WriteAsset("Sounds/Beep.json", R"({"type": "AudioClip", "fields": {"m_file": "Sounds/Beep.wav"}})");
    auto beep = h.assets().Load<AudioClip>("Sounds/Beep");
    EXPECT_EQ(beep->sampleRate(), 22050);
    EXPECT_EQ(beep->channels(), 1);
    ASSERT_EQ(beep->samples().size(), 2205u);
    EXPECT_EQ(beep->samples()[3], 300);
    EXPECT_NEAR(beep->duration(), 0.1, 1e-9);

    struct Case {
        const char* bytes;
        const char* problem;
    };
    std::string eightBit = Wav(10, 8000);
    eightBit[34] = 8;  // bits per sample
    for (Case c : {Case{nullptr, "no such file"}, Case{"RIFF....WAVX", "not a WAV file"},
                   Case{eightBit.c_str(), "only 16-bit PCM"}}) {
        support::Harness bad;
        if (c.bytes)
            bad.WriteAsset("Sounds/Bad.wav", c.bytes == eightBit.c_str() ? eightBit : std::string(c.bytes));
        bad.WriteAsset("Sounds/Bad.json", R"({"type": "AudioClip", "fields": {"m_file": "Sounds/Bad.wav"}})");
        try {
            bad.assets().Load<AudioClip>("Sounds/Bad");
            ADD_FAILURE() << c.problem;
        } catch (const AssetError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("Sounds/Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find("Sounds/Bad.wav"), std::string::npos) << what;
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
        }
    }
}

TEST(AudioSystem, OneShotsEndAfterTheirClipLoopsPlayUntilStopped) {
    support::Harness h;
    AudioSystem& a = h.engine().audio();
    uint64_t shot = Audio::PlayOneShot(Clip(0.25), 0.5f);
    uint64_t loop = Audio::PlayLooped(Clip(0.1), 0.3f);
    EXPECT_NE(shot, loop);
    EXPECT_FLOAT_EQ(a.AudibleGain(shot), 0.5f);
    EXPECT_EQ(Audio::PlayOneShot(nullptr), 0u) << "no clip, no voice";
    h.StepSeconds(0.2f);
    EXPECT_TRUE(a.IsPlaying(shot));
    h.StepSeconds(0.1f);
    EXPECT_FALSE(a.IsPlaying(shot)) << "over after its quarter second";
    EXPECT_TRUE(a.IsPlaying(loop));
    Audio::SetGain(loop, 2.0f);
    EXPECT_FLOAT_EQ(a.AudibleGain(loop), 1.0f) << "gains are clamped to 1";
    Audio::Stop(loop);
    EXPECT_FALSE(a.IsPlaying(loop));
}

// Several sources starting the same sound together (a row of crates hit in one step) are heard
// as one voice at the loudest gain asked for; other clips, loops and later starts keep their own.
TEST(AudioSystem, OneShotsOfOneClipStartedTogetherAreOneVoice) {
    for (float fps : {8.0f, 60.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        support::HarnessOptions o;
        o.dt = 1.0f / fps;
        support::Harness h(o);
        AudioSystem& a = h.engine().audio();
        const auto thud = Clip(0.5), chime = Clip(0.5);
        h.Step();
        const uint64_t first = Audio::PlayOneShot(thud, 0.4f);
        EXPECT_EQ(Audio::PlayOneShot(thud, 0.8f), first);
        EXPECT_EQ(Audio::PlayOneShot(thud, 0.6f), first);
        EXPECT_FLOAT_EQ(a.AudibleGain(first), 0.8f) << "the loudest of the three, not their sum";
        const uint64_t other = Audio::PlayOneShot(chime, 0.5f);
        const uint64_t loop = Audio::PlayLooped(thud, 0.3f);
        EXPECT_NE(other, first);
        EXPECT_NE(loop, first);
        EXPECT_EQ(a.voices().size(), 3u);
        EXPECT_FLOAT_EQ(a.AudibleGain(loop), 0.3f);

        // A hit a moment later (past the window, at any frame rate) is a sound of its own.
        h.StepSeconds(0.125f);
        const uint64_t later = Audio::PlayOneShot(thud, 0.2f);
        EXPECT_NE(later, first);
        EXPECT_FLOAT_EQ(a.AudibleGain(first), 0.8f);
        EXPECT_FLOAT_EQ(a.AudibleGain(later), 0.2f);
    }
}

TEST(AudioSystem, MuteAndPauseSilenceEveryVoice) {
    support::Harness h;
    AudioSystem& a = h.engine().audio();
    uint64_t loop = a.PlayLooped(Clip(1), 0.8f);
    a.SetMuted(true);
    uint64_t shot = a.PlayOneShot(Clip(1), 1.0f);
    EXPECT_FLOAT_EQ(a.AudibleGain(loop), 0.0f);
    EXPECT_FLOAT_EQ(a.AudibleGain(shot), 0.0f) << "a sound started while muted is silent too";
    a.SetMuted(false);
    EXPECT_FLOAT_EQ(a.AudibleGain(loop), 0.8f);
    h.engine().SetPaused(true);
    h.Step();
    EXPECT_FLOAT_EQ(a.masterGain(), 0.0f) << "paused";
    h.engine().SetPaused(false);
    h.Step();
    EXPECT_FLOAT_EQ(a.masterGain(), 1.0f);
}

TEST(AudioSystem, TheNullDeviceSaysOnceThatThereIsNoSound) {
    support::Harness h;
    h.engine().audio().SetDevice(std::make_unique<NullAudioDevice>("headless run"));
    for (int i = 0; i < 5; ++i) Audio::PlayOneShot(Clip(0.1));
    EXPECT_EQ(h.log().Count("audio: headless run"), 1u);
    EXPECT_TRUE(h.log().texts(LogLevel::Error).empty());
}

namespace {

// A device that writes down what it was told (into a record that outlives it): the voices
// started on it (with gain and loop), those stopped, and the master gain.
struct Heard {
    struct Started {
        uint64_t voice;
        float gain;
        bool loop;
    };
    std::vector<Started> started;
    std::vector<uint64_t> stopped;
    float master = -1.0f;
};

class ListeningDevice : public AudioDevice {
public:
    explicit ListeningDevice(Heard& heard) : m_heard(heard) {}
    bool hasOutput() const override { return true; }
    std::string name() const override { return "listening"; }
    void Start(uint64_t voice, const AudioClip&, float gain, bool loop) override {
        m_heard.started.push_back({voice, gain, loop});
    }
    void SetGain(uint64_t, float) override {}
    void Stop(uint64_t voice) override { m_heard.stopped.push_back(voice); }
    void SetMasterGain(float gain) override { m_heard.master = gain; }

private:
    Heard& m_heard;
};

}  // namespace

TEST(AudioSystem, ADeviceOpenedWhileTheGameRunsTakesOverTheLoopsAndNotTheOneShots) {
    support::Harness h;
    AudioSystem& a = h.engine().audio();
    Heard old, now;
    a.SetDevice(std::make_unique<ListeningDevice>(old));
    uint64_t loop = a.PlayLooped(Clip(1), 0.4f);
    uint64_t shot = a.PlayOneShot(Clip(5), 1.0f);
    a.SetMuted(true);

    a.MoveToDevice(std::make_unique<ListeningDevice>(now));
    EXPECT_EQ(old.stopped, (std::vector<uint64_t>{loop, shot})) << "nothing plays on in the old device";
    ASSERT_EQ(now.started.size(), 1u);
    EXPECT_EQ(now.started[0].voice, loop);
    EXPECT_FLOAT_EQ(now.started[0].gain, 0.4f);
    EXPECT_TRUE(now.started[0].loop);
    EXPECT_FLOAT_EQ(now.master, 0.0f) << "still muted";
    EXPECT_TRUE(a.IsPlaying(loop));
    EXPECT_FALSE(a.IsPlaying(shot));
    a.SetGain(loop, 0.9f);
    EXPECT_FLOAT_EQ(a.Find(loop)->gain, 0.9f);
}
