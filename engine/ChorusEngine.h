#pragma once

#include "ChannelSections.h"
#include "SectionBank.h"
#include "ChorusSettings.h"
#include "dsp/DelayLine.h"
#include "dsp/StereoSample.h"
#include "dsp/WavetableLfo.h"

#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    #define VESMIRE_ENGINE_HAS_WIDE_PATHS 1
#else
    #define VESMIRE_ENGINE_HAS_WIDE_PATHS 0
#endif

namespace vesmire
{

/** The stereo chorus as a unit: one table oscillator sweeping two delay lines half a
    cycle apart, sixteen filter sections around them, a dry path and a cross-feed.

    Plain C++: no framework, no virtual functions, no allocation outside prepare().
    Per call of process() the settings are constant; whoever steers the chorus splits
    its blocks where a setting moves and calls setSettings() in between.
*/
class ChorusEngine
{
public:
    /** The delay lines sit at this delay when the oscillator passes zero. */
    static constexpr double centreDelayMs = 7.0;
    /** Room in each delay line: far beyond the 4 to 10 ms the sweep reaches. */
    static constexpr double lineLengthMs = 50.0;
    /** The oscillator's rate until settings first give it one. */
    static constexpr double initialRateHz = 1.5;

    ChorusEngine() = default;
    ChorusEngine (const ChorusEngine&) = delete;
    ChorusEngine& operator= (const ChorusEngine&) = delete;

    /** The sample rates the chorus is made for; the delay lines are sized from the rate. */
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 1.0e6;

    static bool supportsSampleRate (double sampleRate) noexcept
    {
        return sampleRate >= minSampleRate && sampleRate <= maxSampleRate;
    }

    /** Readies the chorus for a sample rate: the oscillator back to its start, the delay
        lines sized and silent, every filter designed for the rate and cleared. The
        settings stay as they were. Allocates, so never call it while audio runs.
        A rate outside the supported range, or no number at all, changes nothing and
        gives false. */
    bool prepare (double sampleRate);

    /** Back to what prepare() at the current rate leaves, without allocating: the oscillator
        at its start, the delay lines silent, every filter cleared. The settings stay. Does
        nothing before prepare() has succeeded. */
    void reset() noexcept;

    /** Whether prepare() has succeeded once: process() must not run before. */
    bool isPrepared() const noexcept { return delayLeft.isPrepared(); }

    /** Brings the chorus to new settings from the next sample on. Redesigns only the
        filters whose corner moved; never allocates and never resets a filter. A value
        that is not a finite number is ignored: that setting keeps its last finite value. */
    void setSettings (const ChorusSettings& newSettings) noexcept;

    /** Processes numSamples frames. Mono passes a null inRight (the right chain then runs
        on the left input, as the cross-feed needs it) and a null outRight. In and out may
        be the same buffers. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    /** The instruction sets the engine has a sample loop for. Every one gives the same
        bits; the widest the processor supports is used unless told otherwise. avx512 is
        the AVX2 loop given AVX-512's thirty-two registers (AVX-512F and VL), where it
        keeps the filters' state out of memory. */
    enum class InstructionSet
    {
        sse2,
        avx2,
        avx512
    };

    static bool supports (InstructionSet) noexcept;
    static InstructionSet widestSupported() noexcept;

    /** How people name the set: "SSE2", "AVX2", "AVX-512". */
    static const char* nameOf (InstructionSet) noexcept;

    /** What a new engine runs: the widest set the processor supports, unless the
        environment variable VESMIRE_INSTRUCTION_SET names a narrower one ("sse2", "avx2"),
        a way to compare the paths in a host and to step around a processor that misbehaves. */
    static InstructionSet chosenInstructionSet() noexcept;

    /** Runs the sample loop of this instruction set from now on; ignored where the processor
        lacks it. For tests and measurements: every set gives the same output. */
    void useInstructionSet (InstructionSet) noexcept;
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

private:
    void setLowCut (double cornerHz) noexcept;
    void setAntialiasCorner (double cornerHz) noexcept;

    template <InstructionSet>
    void processWith (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
    static void processSse2 (ChorusEngine&, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
    static void processAvx2 (ChorusEngine&, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
    static void processAvx512 (ChorusEngine&, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    WavetableLfo lfo { initialRateHz };
    DelayLine delayLeft { lineLengthMs };
    DelayLine delayRight { lineLengthMs };

    // The designs live in the scalar sections; the filters' running state lives in the
    // sample loop's own grouping of them, which is what processing updates.
    ChannelSections left = makeChannelSections();
    ChannelSections right = makeChannelSections();
    SectionBank sections;

    // What setSettings last applied, every value finite.
    ChorusSettings settings;

    double depthUsec = 0.0;
    double dryGain = 0.0;
    double wetGain = 0.0;
    double outputGain = 0.0;
    double crossoverGain = 0.0;
    // NaN until the first design, so the first settings always design the gain.
    float volumeDesignedFrom = std::numeric_limits<float>::quiet_NaN();

    InstructionSet instructionSet = chosenInstructionSet();

    // Samples the oscillator sweeps out at a time, ahead of the loop that runs them.
    static constexpr int runLength = 128;
};

} // namespace vesmire
