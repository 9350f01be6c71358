#pragma once

// A host's side of rendering through the built bundle: blocks laid out as hosts lay them out,
// automation points placed in the blocks they fall in, and the whole output collected.

#include "Vst3ParameterChanges.h"
#include "Vst3Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace vesmire::test
{
inline constexpr double sampleRate = 48000.0;
inline constexpr Steinberg::int32 announced = 512;
// What a host finds in an output it gave the plug-in but the plug-in never wrote.
inline constexpr float untouched = 7.0f;

inline float signalAt (int channel, long n)
{
    const auto t = static_cast<double> (n);
    return static_cast<float> (channel == 0 ? 0.5 * std::sin (t * 0.031) + 0.2 * std::sin (t * 0.77)
                                            : 0.5 * std::sin (t * 0.023) + 0.2 * std::sin (t * 0.91));
}

/** One automation point, at a sample of the whole render. */
struct Point
{
    Steinberg::Vst::ParamID id;
    long at;
    double value;
};

/** Each point inside [start, start + length), with offsets from start, as a careful host sends them. */
inline Steinberg::IPtr<ParameterChanges> changesFor (const std::vector<Point>& points, long start, Steinberg::int32 length)
{
    auto changes = Steinberg::owned (new ParameterChanges());

    for (const auto& point : points)
    {
        if (point.at < start || point.at >= start + length)
            continue;

        Steinberg::int32 index = 0;
        changes->addParameterData (point.id, index)->addPoint (static_cast<Steinberg::int32> (point.at - start), point.value, index);
    }

    return changes;
}

/** A block as a host lays it out: stereo input and output buffers of their own, any field of
    which a test may break before it is sent. */
struct HostBlock
{
    HostBlock (long start, Steinberg::int32 length)
        : inputs (2, std::vector<float> ((size_t) std::max (length, 0))), outputs (2, std::vector<float> ((size_t) std::max (length, 0), untouched))
    {
        for (int c = 0; c < 2; ++c)
            for (Steinberg::int32 i = 0; i < length; ++i)
                inputs[(size_t) c][(size_t) i] = signalAt (c, start + i);

        inputPointers = { inputs[0].data(), inputs[1].data() };
        outputPointers = { outputs[0].data(), outputs[1].data() };
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputPointers.data();
        outputBus.channelBuffers32 = outputPointers.data();

        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = length;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    bool outputIs (float value) const
    {
        for (const auto& channel : outputs)
            for (const auto sample : channel)
                if (sample != value)
                    return false;

        return true;
    }

    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    Steinberg::Vst::AudioBusBuffers inputBus {}, outputBus {};
    Steinberg::Vst::ProcessData data {};
};

/** Left and right of a whole render. */
struct Render
{
    std::vector<float> left, right;

    void append (const HostBlock& block)
    {
        left.insert (left.end(), block.outputs[0].begin(), block.outputs[0].end());
        right.insert (right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }

    bool operator== (const Render& other) const { return left == other.left && right == other.right; }
};

/** Sends the render in blocks of the lengths listed, each with the points inside it. */
inline Render renderInBlocks (Vst3Plugin& plugin, const std::vector<Steinberg::int32>& blocks, const std::vector<Point>& points = {})
{
    Render render;
    long start = 0;

    for (const auto length : blocks)
    {
        HostBlock block (start, length);
        auto changes = changesFor (points, start, length);
        block.data.inputParameterChanges = changes;
        EXPECT_EQ (plugin.processor->process (block.data), Steinberg::kResultTrue) << "block at " << start;
        render.append (block);
        start += length;
    }

    return render;
}

/** The lengths of the blocks that carry total samples in blocks of length. */
inline std::vector<Steinberg::int32> blocksOf (long total, Steinberg::int32 length)
{
    std::vector<Steinberg::int32> blocks;

    for (long start = 0; start < total; start += length)
        blocks.push_back (static_cast<Steinberg::int32> (std::min<long> (length, total - start)));

    return blocks;
}

/** The same blocks, each cut into pieces no longer than limit. */
inline std::vector<Steinberg::int32> piecesOf (const std::vector<Steinberg::int32>& blocks, Steinberg::int32 limit)
{
    std::vector<Steinberg::int32> pieces;

    for (const auto length : blocks)
        for (const auto piece : blocksOf (length, limit))
            pieces.push_back (piece);

    return pieces;
}

} // namespace vesmire::test
