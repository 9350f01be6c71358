#pragma once

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vesmire::test
{

/** Up to two channels of audio, as plain vectors. */
struct Signal
{
    Signal (int channelCount, int numSamples)
        : channels (static_cast<size_t> (channelCount), std::vector<float> (static_cast<size_t> (numSamples)))
    {
    }

    int numChannels() const { return static_cast<int> (channels.size()); }
    int numSamples() const { return channels.empty() ? 0 : static_cast<int> (channels.front().size()); }

    float* channel (int c) { return channels[static_cast<size_t> (c)].data(); }
    const float* channel (int c) const { return channels[static_cast<size_t> (c)].data(); }

    /** The right channel, or null for mono: how the engine is handed a mono signal. */
    float* right() { return numChannels() > 1 ? channel (1) : nullptr; }

    std::vector<std::vector<float>> channels;
};

/** A few seconds' worth of test material: noise plus tones, different per channel. */
inline Signal makeNoiseAndTones (int channels, int samples, double sampleRate, unsigned seed = 1, float level = 0.5f)
{
    Signal signal (channels, samples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    constexpr double twoPi = 6.283185307179586;

    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            signal.channel (c)[n] = level * (0.3f * noise (rng) + 0.4f * (float) std::sin (twoPi * (220.0 + 110.0 * c) * n / sampleRate) + 0.3f * (float) std::sin (twoPi * 3520.0 * n / sampleRate));

    return signal;
}

/** Full-scale white noise on every channel. */
inline Signal makeNoise (int channels, int samples, unsigned seed = 3)
{
    Signal signal (channels, samples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (auto& channel : signal.channels)
        for (auto& sample : channel)
            sample = noise (rng);

    return signal;
}

inline bool allFinite (const float* samples, int numSamples)
{
    for (int n = 0; n < numSamples; ++n)
        if (! std::isfinite (samples[n]))
            return false;

    return true;
}

inline bool allFinite (const Signal& signal)
{
    for (const auto& channel : signal.channels)
        if (! allFinite (channel.data(), static_cast<int> (channel.size())))
            return false;

    return true;
}

/** Index of the first frame that differs in any channel, bit for bit, or -1. */
inline int firstDifference (const Signal& a, const Signal& b)
{
    for (int n = 0; n < a.numSamples(); ++n)
        for (int c = 0; c < a.numChannels(); ++c)
            if (std::memcmp (a.channel (c) + n, b.channel (c) + n, sizeof (float)) != 0)
                return n;

    return -1;
}

inline bool identical (const Signal& a, const Signal& b)
{
    return a.numChannels() == b.numChannels() && a.numSamples() == b.numSamples() && firstDifference (a, b) == -1;
}

} // namespace vesmire::test
