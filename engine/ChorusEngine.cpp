#include "ChorusEngine.h"

#include "ChorusKernel.h"
#include "dsp/ScopedFlushToZero.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vesmire
{

bool ChorusEngine::prepare (double sampleRate)
{
    if (! supportsSampleRate (sampleRate))
        return false;

    lfo.setSampleRate (sampleRate);
    delayLeft.prepare (sampleRate);
    delayRight.prepare (sampleRate);

    setSampleRate (left, right, sampleRate);
    sections.load (left, right);
    return true;
}

void ChorusEngine::reset() noexcept
{
    if (! isPrepared())
        return;

    const auto sampleRate = lfo.sampleRate;
    lfo.setSampleRate (sampleRate);
    delayLeft.clear();
    delayRight.clear();

    // Designing again at the same rate gives the same coefficients, and clears the history.
    setSampleRate (left, right, sampleRate);
    sections.load (left, right);
}

void ChorusEngine::setLowCut (double cornerHz) noexcept
{
    // A design depends only on type, rate, corner, q and gain: the right channel takes the left's.
    left.lowCut.setFrequency (cornerHz);
    right.lowCut.copyTuningFrom (left.lowCut);
    sections.loadLowCut (left.lowCut, right.lowCut);
}

void ChorusEngine::setAntialiasCorner (double cornerHz) noexcept
{
    left.antialiasIn.setFrequency (cornerHz);
    right.antialiasIn.copyTuningFrom (left.antialiasIn);
    left.antialiasOut.copyTuningFrom (left.antialiasIn);
    right.antialiasOut.copyTuningFrom (left.antialiasIn);
    sections.loadAntialias (left, right);
}

void ChorusEngine::setSettings (const ChorusSettings& newSettings) noexcept
{
    // A NaN or an infinity from a broken host would stay in the filters for good and
    // silence the whole bus after us; such a value leaves its setting where it was.
    for (const auto value : chorusSettingValues)
        if (std::isfinite (newSettings.*value))
            settings.*value = newSettings.*value;

    settings.hostTempo = newSettings.hostTempo;
    const auto& s = settings;

    if (const auto rate = oscillatorRateFor (s.tempoScale, s.modRate, s.hostTempo))
        lfo.setFrequency (*rate);

    depthUsec = static_cast<double> (s.depth);

    if (const auto lowCutHz = static_cast<double> (s.lowCut); lowCutHz != left.lowCut.frequency)
        setLowCut (lowCutHz);

    // Compared as the parameter holds it.
    if (s.blend == 50.0f)
    {
        dryGain = 1.0;
        wetGain = 1.0;
    }
    else if (s.blend < 50.0f)
    {
        dryGain = 1.0;
        wetGain = static_cast<double> (s.blend) / 100.0 * 2.0;
    }
    else if (s.blend > 50.0f)
    {
        dryGain = 1.0 - (static_cast<double> (s.blend) / 100.0 - 0.5) * 2.0;
        wetGain = 1.0;
    }

    if (! (s.volume == volumeDesignedFrom))
    {
        outputGain = std::pow (10.0, static_cast<double> (s.volume) / 20.0);
        volumeDesignedFrom = s.volume;
    }

    if (const auto antialiasHz = static_cast<double> (s.antialiasFrequency); antialiasHz != left.antialiasIn.frequency)
        setAntialiasCorner (antialiasHz);

    crossoverGain = static_cast<double> (s.crossoverLevel) / 100.0;

    if (s.sine > 0.5f)
        lfo.setShape (LfoShape::sineWave);
    else if (s.triangle > 0.5f)
        lfo.setShape (LfoShape::triangleWave);
}

/* The signal path of each channel, with the letters the loop uses:

     x  input ──► emphasis shelf ──► × input gain = a, the emphasised input
     a ──► anti-alias low-pass ──► delay line, read at the swept delay = d, the delayed copy
     d ──► anti-alias low-pass = e ──┬─► cross high-pass × crossover = k, the cross-feed
                                     └─► wet high-pass ──► low cut = w, the wet path
     a ──► dry low-pass = b
     m = −((b·47/220 + a·47/33) · dry + (w + k of the other channel) · wet), the mix
     y = output gain × de-emphasis shelf (m), the de-emphasised output

   Both channels travel side by side. The oscillator first sweeps out where a run of
   samples reads the delay lines; then one loop takes each sample through the whole
   path, with the sections that hear the same sample stepped together, so the
   processor works on several sections' recursions at once. Every operation and its
   order are those of the sample-by-sample path. */
void ChorusEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    const ScopedFlushToZero flushDenormals;

    if (inRight == nullptr)
        inRight = inLeft;

#if VESMIRE_ENGINE_HAS_WIDE_PATHS
    if (instructionSet == InstructionSet::avx512)
    {
        processAvx512 (*this, inLeft, inRight, outLeft, outRight, numSamples);
        return;
    }

    if (instructionSet == InstructionSet::avx2)
    {
        processAvx2 (*this, inLeft, inRight, outLeft, outRight, numSamples);
        return;
    }
#endif

    processSse2 (*this, inLeft, inRight, outLeft, outRight, numSamples);
}

template <ChorusEngine::InstructionSet set>
void ChorusEngine::processWith (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    const kernel::Mix mix { crossoverGain, dryGain, wetGain, outputGain };

    // Where each sample of a run reads the delay lines, swept out ahead of the run; kept
    // apart from the engine so that writing it cannot disturb what the sweep reads.
    StereoIndex taps[runLength];

    for (int start = 0; start < numSamples;)
    {
        const auto count = std::min (runLength, numSamples - start);
        kernel::sweepTaps (taps, lfo, delayLeft, delayRight, depthUsec, centreDelayMs, count);
        using Quad = std::conditional_t<set == InstructionSet::sse2, kernel::TwoPairs, kernel::Four>;
        kernel::runSamples<Quad> (sections, delayLeft, delayRight, taps, mix, inLeft + start, inRight + start,
                            outLeft + start, outRight != nullptr ? outRight + start : nullptr, count);
        start += count;
    }
}

// The loop with everything it calls folded into it: its helpers hand each other vectors
// wider than one register, which only costs nothing once they are one function.
[[gnu::flatten]] void ChorusEngine::processSse2 (ChorusEngine& engine, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    engine.processWith<InstructionSet::sse2> (inLeft, inRight, outLeft, outRight, numSamples);
}

#if VESMIRE_ENGINE_HAS_WIDE_PATHS
// The same loop, compiled for AVX2, so all of it runs in the wide registers. No FMA, and
// nothing here lets the compiler fuse: a fused multiply-add rounds once where the sound
// is defined by two roundings.
[[gnu::target ("avx2"), gnu::flatten]] void ChorusEngine::processAvx2 (ChorusEngine& engine, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    engine.processWith<InstructionSet::avx2> (inLeft, inRight, outLeft, outRight, numSamples);
}

// And again with AVX-512's registers: twice as many, so the state of every section stays
// in them instead of going to memory and back each sample. Still four lanes of doubles.
[[gnu::target ("avx2,avx512f,avx512vl"), gnu::flatten]] void ChorusEngine::processAvx512 (ChorusEngine& engine, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    engine.processWith<InstructionSet::avx512> (inLeft, inRight, outLeft, outRight, numSamples);
}
#endif

bool ChorusEngine::supports (InstructionSet set) noexcept
{
#if VESMIRE_ENGINE_HAS_WIDE_PATHS
    __builtin_cpu_init();

    if (set == InstructionSet::avx512)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");

    if (set == InstructionSet::avx2)
        return __builtin_cpu_supports ("avx2");
#endif
    return set == InstructionSet::sse2;
}

ChorusEngine::InstructionSet ChorusEngine::widestSupported() noexcept
{
    for (const auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (supports (set))
            return set;

    return InstructionSet::sse2;
}

const char* ChorusEngine::nameOf (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::avx512: return "AVX-512";
        case InstructionSet::avx2: return "AVX2";
        case InstructionSet::sse2: break;
    }

    return "SSE2";
}

ChorusEngine::InstructionSet ChorusEngine::chosenInstructionSet() noexcept
{
    const auto widest = widestSupported();

    if (const auto* named = std::getenv ("VESMIRE_INSTRUCTION_SET"))
    {
        if (std::strcmp (named, "sse2") == 0)
            return InstructionSet::sse2;

        if (std::strcmp (named, "avx2") == 0 && widest != InstructionSet::sse2)
            return InstructionSet::avx2;
    }

    return widest;
}

void ChorusEngine::useInstructionSet (InstructionSet set) noexcept
{
    if (supports (set))
        instructionSet = set;
}

} // namespace vesmire
