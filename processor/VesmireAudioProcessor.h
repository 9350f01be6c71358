#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "AudioEntry.h"
#include "HostValueSync.h"
#include "ParameterValues.h"
#include "engine/ChorusEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

/** The plug-in's audio processor: one per instance, created by the framework's
    wrapper. It wires the parameters to the chorus engine: it reads them into the
    engine's settings and splits each block where one moved.

    Its audio path is the AudioEntry that our host adapters drive directly (vst3/, lv2/),
    bypassing the framework's per-block handling; processBlock, which the Standalone app
    and the tests call, goes through the same path. The audio thread reads parameters only
    from its own copy of the values (ParameterValues), one 32-bit load each, and takes no lock.
    What the adapters ask off the processing thread is the ControlEntry.
*/
class VesmireAudioProcessor : public juce::AudioProcessor,
                              public juce::VST3ClientExtensions,
                              private vesmire::AudioEntry,
                              private vesmire::ControlEntry
{
public:
    VesmireAudioProcessor();
    ~VesmireAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    int32_t queryIAudioProcessor (const Steinberg::TUID, void** object) override;

    /** The audio path as our host adapters drive it, and what they ask of it off the processing thread. */
    vesmire::EntryPoints& getEntryPoints() noexcept { return entryPoints; }

private:
    // AudioEntry: the processing thread's side.
    bool process (const vesmire::AudioBlock& block, vesmire::BlockEventList events) noexcept override;
    void resetHistory() noexcept override;
    int findVst3Parameter (std::uint32_t id) const noexcept override;
    std::uint32_t vst3ParameterId (int index) const noexcept override { return vst3ParameterIds[(size_t) index]; }

    // ControlEntry: the other threads' side.
    void setHostSync (vesmire::HostSync*) override;
    void syncHostValues() override;
    void adoptFrameworkState (const void* state, int sizeInBytes) override;
    std::uint32_t ownChangeCount (int index) const noexcept override;
    float ownValue (int index) const noexcept override;

    /** Whether the audio path is ready and now this thread's: false while it is not, or
        while another thread prepares it or has asked to. Never waits. */
    bool beginBlock() noexcept;
    void endBlock() noexcept;

    /** Waits for a block in progress to end and keeps the next one out; then the caller
        has the audio path to itself until it calls releaseAfterPreparing(). Gives whether
        it was ready. */
    bool claimForPreparing() noexcept;
    void releaseAfterPreparing (bool ready) noexcept;

    /** A block with events inside it, split at each. */
    void processAtEvents (const vesmire::AudioBlock& block, vesmire::BlockEventList events) noexcept;

    /** An event of a block: inside a block this thread runs, or outside any (a refused
        block, a flush), where only what other threads may touch is touched. */
    void apply (const vesmire::BlockEvent& event, bool insideBlock) noexcept;
    void setTransport (const vesmire::Transport&) noexcept;
    void setHostValue (int index, double normalised, bool insideBlock) noexcept;

    /** Processes channels (1 or 2) of numSamples frames, where a null input is silence and a
        null output is dropped. */
    void processChannels (const float* const* inputs, float* const* outputs, int channels, int numSamples) noexcept;

    /** Processes with every channel present: runs of samples that share one set of settings. */
    void processRuns (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    /** The parameters' current values and the host's tempo, as the chorus takes them.
        The host is asked for its tempo only where a note value is chosen, and at most
        once per block. */
    vesmire::ChorusSettings readSettings();
    vesmire::HostTempo getHostTempo();

    // Taken by the destructor and let go once every member has gone: no timer of ours or the
    // framework's (the parameter tree has one) runs on the message thread while a host tears
    // the plug-in down on another, as LV2 hosts do. The framework's VST3 wrapper holds it too.
    std::optional<juce::MessageManagerLock> teardownLock;

    vesmire::ChorusEngine engine;

public:
    juce::AudioProcessorValueTreeState parameterTree;

private:
    // What the audio path plays with; every parameter writes its values here.
    vesmire::ParameterValues parameterValues;
    std::array<juce::RangedAudioParameter*, vesmire::EntryParameters::bypass> parameters {};
    std::array<FiniteParameterBase*, vesmire::EntryParameters::bypass> finiteParameters {};
    std::array<std::uint32_t, vesmire::EntryParameters::count> vst3ParameterIds {};
    vesmire::EntryPoints entryPoints { *this, *this };

    // The host's tempo as seen in the current block: from the adapter's transport where an
    // adapter drives the block, otherwise asked of the play head when first needed.
    std::optional<vesmire::HostTempo> blockTempo;

    // Whether the audio path may run. prepareToPlay waits for a block in progress to end and
    // keeps the next one out until the engine is ready again; a block never waits. A block
    // that finds a preparation asked for leaves the audio path to it, so back-to-back blocks
    // cannot starve it.
    enum AudioState
    {
        unprepared,
        ready,
        processing,
        preparing
    };
    std::atomic<int> audioState { unprepared };
    std::atomic<int> preparationsAsked { 0 };

    // The settings are a pure function of the raw values and the block's tempo, so they
    // only need reading again when a value has moved or a new block has begun.
    std::uint32_t changesSeen = 0;
    bool settingsStale = true;
    bool bypassed = false;

    // Where a null channel is heard as silence or dropped, in pieces of this many samples.
    static constexpr int scratchLength = 256;
    std::array<float, scratchLength> silence {};
    std::array<std::array<float, scratchLength>, 2> dropped {};

    HostValueSync hostValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesmireAudioProcessor)
};
