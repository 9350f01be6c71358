/*
 * Loads a VST3 bundle and drives it through JUCE's hosting: bus layout, presets, parameter values,
 * tempo and audio blocks. The caller picks the channels, restores a preset, applies settings and
 * tempo, then calls prepare() and feeds blocks to process(). Parameters are known to the host by
 * numbers, so the text IDs are hashed into those numbers on the way in and matched back on the way
 * out. When a tempo is set, a play head counts the samples processed, and process() moves it on
 * after each block.
 */
#include "HostedPlugin.h"

#include "CommandLine.h"
#include "processor/ParameterIDs.h"

#include <cstdio>
#include <iomanip>
#include <ostream>

namespace vesmire::render
{

namespace
{
/** The file the framework's VST3 hosting opens: on Windows it loads the library
    inside a bundle, not the bundle folder. */
juce::File moduleFileOf (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // A bundle that is a folder keeps its library under Contents/x86_64-win with the bundle's own
    // file name; a single-file plug-in is passed on as it is.
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
#endif
    return bundle;
}

/** Calls use with the instance's VST3 side, if it has one. */
template <typename Use>
void withVst3Client (juce::AudioPluginInstance& instance, Use&& use)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (Use& u) : useClient (u) {}
        void visitVST3Client (const VST3Client& client) override { useClient (client); }
        Use& useClient;
    };

    // The visitor holds use by reference, which suffices because the call is made before
    // getExtensions returns. If the instance has no VST3 side, use does not run, so callers start
    // from a failure value and test it afterwards.
    Visitor visitor (use);
    instance.getExtensions (visitor);
}
} // namespace

// The play head the plug-in asks for its position. It reports a host that is always playing, in
// the default time signature, and leaves the tempo unset until the first change is reached.
struct HostedPlugin::Tempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setTimeSignature (TimeSignature {});

        // The tempo of the last change at or before the block's first sample, if any.
        const TempoChange* now = nullptr;

        // The last match wins, so the changes have to be in ascending order. With 120 bpm from
        // sample 0 and 90 from 48000, a block starting at 47999 gets 120 and one starting at 48000
        // gets 90.
        for (const auto& change : changes)
            if (change.from <= samplePosition)
                now = &change;

        if (now != nullptr)
            info.setBpm (now->bpm);

        return info;
    }

    std::vector<TempoChange> changes;
    double sampleRate = 48000.0;
    // The first sample of the block about to be processed; process() advances it.
    juce::int64 samplePosition = 0;
};

HostedPlugin::HostedPlugin (const std::string& bundlePath, double rate, int block)
    : sampleRate (rate), blockSize (block)
{
    // A relative path counts from the working directory, and an absolute one is taken as it
    // stands.
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath));

    if (! bundle.exists())
        throw RenderError ("cannot load plug-in " + bundlePath + ": no such bundle");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, moduleFileOf (bundle).getFullPathName());

    if (types.isEmpty())
        throw RenderError ("cannot load plug-in " + bundlePath + ": not a loadable VST3 bundle");

    juce::String error;
    // The first description found is the one started, at the rate and block size that prepare()
    // later repeats.
    instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        throw RenderError ("cannot load plug-in " + bundlePath + ": " + (error.isEmpty() ? juce::String ("it refused to start") : error).toStdString());
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
    {
        // The members go in reverse order of declaration, so tempo is destroyed before instance.
        // Taking the play head away here keeps the instance from holding a pointer to a Tempo that
        // is gone.
        instance->releaseResources();
        instance->setPlayHead (nullptr);
    }
}

void HostedPlugin::useChannels (int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // The count is tested first, because the choice above turns anything but 1 into stereo: a
    // count of 3 would otherwise ask for two channels and might be accepted.
    if (channels < 1 || channels > 2 || ! instance->setBusesLayout (layout))
        throw RenderError ("unsupported channel count " + std::to_string (channels) + ": the plug-in takes mono or stereo");
}

juce::uint32 HostedPlugin::hostNumberFor (const juce::String& id)
{
    // Each character is added to 31 times the sum so far, wrapping at 32 bits, and the top bit is
    // cleared at the end. For "ab" that is 97 * 31 + 98 = 3105. The result has to equal the number
    // the plug-in's VST3 side gives the same ID, or findParameter finds nothing.
    juce::uint32 hash = 0;

    for (auto p = id.getCharPointer(); ! p.isEmpty(); ++p)
        hash = hash * 31 + (juce::uint32) *p;

    return hash & 0x7fffffffu;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const std::string& id) const
{
    // The hosted parameter reports its number as decimal text, so the hash is compared as text
    // too.
    const auto wanted = juce::String (hostNumberFor (id));

    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && hosted->getParameterID() == wanted)
            return parameter;

    return nullptr;
}

juce::String HostedPlugin::idOf (const juce::AudioProcessorParameter& parameter) const
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    const auto number = hosted != nullptr ? hosted->getParameterID() : juce::String (parameter.getParameterIndex());

    // A hash cannot be turned back into its text, so every known ID is hashed until one matches. A
    // parameter outside that list, such as one of another plug-in, is shown by its number.
    for (const auto* id : ParameterIDs::all)
        if (juce::String (hostNumberFor (id)) == number)
            return id;

    return number;
}

void HostedPlugin::set (const tools::ParameterSetting& setting)
{
    auto* parameter = findParameter (setting.id());

    // The reading of --set knows the plug-in's IDs; a bundle that lacks one is another plug-in.
    if (parameter == nullptr)
        throw RenderError ("the plug-in has no parameter " + setting.id() + ": is it Vesmire?");

    setting.applyTo (*parameter);
}

juce::Array<juce::AudioProcessorParameter*> HostedPlugin::chorusParameters() const
{
    // This is a copy, so taking the Bypass out leaves the instance's own list whole. If the
    // plug-in has no bypass parameter, nothing is removed.
    auto parameters = instance->getParameters();
    parameters.removeFirstMatchingValue (instance->getBypassParameter());
    return parameters;
}

void HostedPlugin::loadPreset (const juce::File& presetFile)
{
    juce::MemoryBlock data;

    if (! presetFile.loadFileAsData (data))
        throw RenderError ("cannot read preset " + presetFile.getFullPathName().toStdString());

    auto loaded = false;
    withVst3Client (*instance, [&] (const juce::ExtensionsVisitor::VST3Client& client) { loaded = client.setPreset (data); });

    if (! loaded)
        throw RenderError ("cannot load preset " + presetFile.getFullPathName().toStdString() + ": not a preset of this plug-in");

    // The host's copy of the parameter values is refreshed when a state is set through it.
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock HostedPlugin::savePreset() const
{
    juce::MemoryBlock preset;
    withVst3Client (*instance, [&] (const juce::ExtensionsVisitor::VST3Client& client) { preset = client.getPreset(); });

    if (preset.isEmpty())
        throw RenderError ("the plug-in gave no state for a preset");

    return preset;
}

void HostedPlugin::setTempo (const std::vector<TempoChange>& changes)
{
    if (changes.empty())
    {
        tempo.reset();
        instance->setPlayHead (nullptr);
        return;
    }

    // A new Tempo starts at sample 0, so the tempo is to be set before the first block; setting it
    // later would restart the count.
    tempo = std::make_unique<Tempo>();
    tempo->changes = changes;
    tempo->sampleRate = sampleRate;
    instance->setPlayHead (tempo.get());
}

void HostedPlugin::prepare()
{
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    // Advanced after the block, so that during processBlock the play head names the block's first
    // sample. A last block of 100 samples moves it by 100, not by blockSize.
    if (tempo != nullptr)
        tempo->samplePosition += buffer.getNumSamples();
}

void HostedPlugin::printInfo (std::ostream& out) const
{
    const auto description = instance->getPluginDescription();
    out << "name:    " << description.name << "\n"
        << "vendor:  " << description.manufacturerName << "\n"
        << "version: " << description.version << "\n"
        << "format:  " << description.pluginFormatName << " (" << description.category << ")\n";

    for (const auto isInput : { true, false })
    {
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
        {
            const auto* bus = instance->getBus (isInput, i);
            out << (isInput ? "input:   " : "output:  ") << bus->getName() << ", " << bus->getCurrentLayout().getDescription() << "\n";
        }
    }

    out << "parameters:\n"
        << "  " << std::left << std::setw (20) << "ID" << std::setw (22) << "name" << std::setw (20) << "range"
        << std::setw (10) << "default" << "current\n";

    for (auto* parameter : chorusParameters())
    {
        // Parameter values run from 0 to 1 here, so the texts of the two ends give the range in
        // the parameter's own units.
        const auto range = parameter->getText (0.0f, 64) + " to " + parameter->getText (1.0f, 64);
        out << "  " << std::setw (20) << idOf (*parameter) << std::setw (22) << parameter->getName (64)
            << std::setw (20) << range << std::setw (10) << parameter->getText (parameter->getDefaultValue(), 64)
            << parameter->getCurrentValueAsText() << "\n";
    }
}

void HostedPlugin::printValues (std::ostream& out) const
{
    for (auto* parameter : chorusParameters())
    {
        char normalised[32];
        // Nine significant digits are enough to read the same float back.
        std::snprintf (normalised, sizeof (normalised), "%.9g", (double) parameter->getValue());
        const auto id = idOf (*parameter);
        const auto text = parameter->getCurrentValueAsText();
        out << id << "\t" << normalised << "\t" << text;

        // Hosts show the tempo menu's entries as numbers; the menu's own text goes beside.
        if (id == ParameterIDs::tempoScale)
            out << "\t" << tools::tempoScaleName (text.getDoubleValue());

        out << "\n";
    }
}

} // namespace vesmire::render
