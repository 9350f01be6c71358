#pragma once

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

    /** Sets a parameter, named by its ID, to a plain value. Throws UsageError for an
        unknown ID or a value outside the parameter's range. */
    void set (const std::string& id, double plainValue);

    /** Gives the plug-in a host tempo, or none. */
    void setTempo (std::optional<double> bpm);

    void prepare();
    void process (juce::AudioBuffer<float>& buffer);

    void printInfo (std::ostream& out) const;

    /** The number a VST3 host sees for a parameter ID. */
    static juce::uint32 hostNumberFor (const juce::String& id);

private:
    struct Tempo;

    juce::AudioProcessorParameter* findParameter (const std::string& id) const;
    juce::String idOf (const juce::AudioProcessorParameter& parameter) const;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<Tempo> tempo;
    double sampleRate;
    int blockSize;
};

} // namespace vesmire::render
