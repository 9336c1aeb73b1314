/*
 * Checks clip conversion and voice mixing through the sample values they produce. Clips hold one
 * constant level, so the expected output is plain arithmetic. Tests that open an output first
 * choose SDL's driver through the environment, and afterwards put the variable back and shut SDL
 * down.
 */
#include "app/MixerOutput.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace sahm;
using namespace sahm::app;

namespace {

AudioClip steadyClip(int rate, size_t samples, std::int16_t level) {
    AudioClip clip;
    clip.name = "tone";
    clip.sampleRate = rate;
    clip.samples.assign(samples, level);
    return clip;
}

}  // namespace

TEST(MixerOutput, a_mono_clip_becomes_the_device_rate_and_channels) {
    const AudioClip clip = steadyClip(22050, 2205, 1000);  // 0.1 s
    const auto bytes = convertClip(clip, 44100, AUDIO_S16SYS, 2);
    // Twice the rate and two channels of two bytes: 0.1 s is 17640 bytes.
    ASSERT_NEAR(static_cast<double>(bytes.size()), 17640, 64);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // Away from the ends, where resampling settles, the level is the clip's.
    for (size_t i = samples.size() / 4; i < samples.size() * 3 / 4; ++i) ASSERT_NEAR(samples[i], 1000, 2) << i;

    // With rate and channels unchanged the size is exact: 2205 samples of two bytes are 4410.
    EXPECT_EQ(convertClip(clip, 22050, AUDIO_S16SYS, 1).size(), 4410u);
    // A clip with a sample rate of 0 or without samples gives an empty result instead of an error.
    EXPECT_TRUE(convertClip(steadyClip(0, 100, 1), 44100, AUDIO_S16SYS, 2).empty());
    EXPECT_TRUE(convertClip(steadyClip(22050, 0, 1), 44100, AUDIO_S16SYS, 2).empty());
}

TEST(MixerOutput, plays_on_a_device_and_runs_silent_with_one_line_when_there_is_none) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        LogCapture log;
        EXPECT_EQ(MixerOutput::open(), nullptr);
        EXPECT_EQ(log.count("audio: no sound device"), 1u);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto output = MixerOutput::open();
        ASSERT_NE(output, nullptr);
        // More sounds at once than there are voices: the oldest give way.
        const AudioClip clip = steadyClip(22050, 22050, 500);
        LogCapture log;
        std::vector<std::int16_t> mixed(64);
        output->play(clip, 0.5f);
        output->play(clip, 0.5f);
        // Each voice adds 500 * 0.5 = 250, so two give 500.
        output->mixInto(mixed.data(), mixed.size());
        // Away from the clip's first samples, where resampling settles.
        EXPECT_NEAR(mixed.back(), 500, 4) << "two voices at half volume add up";
        // With these, 42 plays have been started, but 16 voices at 250 each give 4000.
        for (int i = 0; i < 40; ++i) output->play(clip, 0.5f);
        output->mixInto(mixed.data(), mixed.size());
        EXPECT_NEAR(mixed.back(), 16 * 250, 40) << "sixteen voices sound, the oldest gave way";
        EXPECT_TRUE(log.lines().empty());
    }
    // A variable that was not set before is removed again instead of being left as an empty
    // string.
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    // The inner block has already destroyed the output, so SDL shuts down with no device in use.
    SDL_Quit();
}

TEST(MixerOutput, the_master_volume_scales_what_is_already_playing) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        auto output = MixerOutput::open();
        ASSERT_NE(output, nullptr);
        const AudioClip clip = steadyClip(22050, 22050, 1000);
        std::vector<std::int16_t> mixed(64);
        output->play(clip, 1.0f);
        output->mixInto(mixed.data(), mixed.size());
        EXPECT_NEAR(mixed.back(), 1000, 8);
        // Set after play(), so the change has to reach a voice that is already sounding: 1000 *
        // 0.25 = 250.
        output->setMasterVolume(0.25f);
        output->mixInto(mixed.data(), mixed.size());
        EXPECT_NEAR(mixed.back(), 250, 4);
        output->setMasterVolume(0);
        output->mixInto(mixed.data(), mixed.size());
        EXPECT_EQ(mixed.back(), 0);
    }
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    SDL_Quit();
}
