#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace vesmire::render
{

/** A VST3 plug-in loaded through the framework's hosting, as a DAW would load it. */
class HostedPlugin
{
public:
    /** Throws RenderError with the reason when the bundle does not load. */
    HostedPlugin (const std::string& bundlePath, double sampleRate, int blockSize);
    ~HostedPlugin();

    /** Asks for a mono or stereo layout; throws RenderError if the plug-in refuses. */
    void useChannels (int channels);

    /** Sets the parameter a --set names. Throws UsageError for a value outside the
        parameter's range. */
    void set (const tools::ParameterSetting& setting);

    /** Restores a .vstpreset file through the plug-in's own state interfaces. Throws
        RenderError when the file is missing or is not a preset of this plug-in. */
    void loadPreset (const juce::File& presetFile);

    /** The plug-in's current settings as a .vstpreset file, written by the VST3 SDK's
        preset code from what the plug-in itself reports. */
    juce::MemoryBlock savePreset() const;

    /** Gives the plug-in a host that tells these tempos from their samples on, without one
        before the first; with none at all, a host without a play head. */
    void setTempo (const std::vector<TempoChange>& changes);

    void prepare();
    void process (juce::AudioBuffer<float>& buffer);

    /** The plug-in's name, vendor, version, buses and parameters: all but the Bypass the
        framework's wrapper adds, which the tools do not set. */
    void printInfo (std::ostream& out) const;

    /** One line per parameter but the Bypass, in tab-separated columns: its ID, its value as
        a host sees it (0 to 1) and its text; for tempoScale also the tempo menu's entry. */
    void printValues (std::ostream& out) const;

    /** The number a VST3 host sees for a parameter ID. */
    static juce::uint32 hostNumberFor (const juce::String& id);

private:
    struct Tempo;

    juce::AudioProcessorParameter* findParameter (const std::string& id) const;
    juce::String idOf (const juce::AudioProcessorParameter& parameter) const;
    juce::Array<juce::AudioProcessorParameter*> chorusParameters() const;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<Tempo> tempo;
    double sampleRate;
    int blockSize;
};

} // namespace vesmire::render
