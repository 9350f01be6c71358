#include "VesmireAudioProcessor.h"

#include "../editor/VesmireAudioProcessorEditor.h"
#include "ParameterIDs.h"

#include <cstring>
#include <utility>

namespace
{
// The entry points of the instance this thread created last, for an LV2 adapter to take: the
// framework's LV2 wrapper creates the processor on the thread that instantiates the plug-in.
thread_local vesmire::EntryPoints* createdOnThisThread = nullptr;
} // namespace

extern "C"
#if defined(__GNUC__) && ! defined(_WIN32)
    __attribute__ ((visibility ("default")))
#endif
    vesmire::EntryPoints* vesmireTakeEntryPoints()
{
    return std::exchange (createdOnThisThread, nullptr);
}

VesmireAudioProcessor::VesmireAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameterTree (*this, nullptr, "Parameters", createParameterLayout())
    , hostValues (*this, parameters, parameterValues)
{
    // The audio path plays with values of its own, which every parameter keeps up to date;
    // they start where the tree's raw values start. The VST3 wrapper numbers the parameters
    // by a hash of each ID with the top bit cleared, and its own bypass "byps".
    for (int i = 0; i < vesmire::EntryParameters::bypass; ++i)
    {
        auto* parameter = parameterTree.getParameter (ParameterIDs::all[i]);
        parameters[(size_t) i] = parameter;
        parameterValues[i] = parameterTree.getRawParameterValue (ParameterIDs::all[i])->load();
        finiteParameters[(size_t) i] = &dynamic_cast<FiniteParameterBase&> (*parameter);
        finiteParameters[(size_t) i]->connectTo (parameterValues, i);
        vst3ParameterIds[(size_t) i] = static_cast<std::uint32_t> (juce::String (ParameterIDs::all[i]).hashCode()) & 0x7fffffffu;
    }

    vst3ParameterIds[vesmire::EntryParameters::bypass] = 0x62797073u;

    hostValues.start();
    createdOnThisThread = &entryPoints;
}

VesmireAudioProcessor::~VesmireAudioProcessor()
{
    teardownLock.emplace();

    // Made and gone before an LV2 adapter took it (the framework failed to prepare it).
    if (createdOnThisThread == &entryPoints)
        createdOnThisThread = nullptr;
}

const juce::String VesmireAudioProcessor::getName() const { return "Vesmire"; }

void VesmireAudioProcessor::releaseResources() {}

double VesmireAudioProcessor::getTailLengthSeconds() const { return 0.0; }

bool VesmireAudioProcessor::acceptsMidi() const { return false; }

bool VesmireAudioProcessor::producesMidi() const { return false; }

bool VesmireAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VesmireAudioProcessor::createEditor()
{
    // The window opens showing what the host set last.
    hostValues.sync();
    return new VesmireAudioProcessorEditor (*this, parameterTree);
}

bool VesmireAudioProcessor::hasEditor() const { return true; }

int VesmireAudioProcessor::getNumPrograms() { return 1; }

int VesmireAudioProcessor::getCurrentProgram() { return 0; }

void VesmireAudioProcessor::setCurrentProgram (int) {}

// Hosts and validators reject a program without a name.
const juce::String VesmireAudioProcessor::getProgramName (int) { return "Default"; }

void VesmireAudioProcessor::changeProgramName (int, const juce::String&) {}

int32_t VesmireAudioProcessor::queryIAudioProcessor (const Steinberg::TUID id, void** object)
{
    if (std::memcmp (id, vesmire::entryPointsInterfaceId, sizeof (vesmire::entryPointsInterfaceId)) == 0)
    {
        *object = &entryPoints;
        return 0; // kResultOk
    }

    *object = nullptr;
    return juce::VST3ClientExtensions::queryIAudioProcessor (id, object);
}

int VesmireAudioProcessor::findVst3Parameter (std::uint32_t id) const noexcept
{
    for (int i = 0; i < vesmire::EntryParameters::count; ++i)
        if (id == vst3ParameterIds[(size_t) i])
            return i;

    return -1;
}

void VesmireAudioProcessor::setHostSync (vesmire::HostSync* sync) { hostValues.setHostSync (sync); }

void VesmireAudioProcessor::syncHostValues() { hostValues.sync(); }

std::uint32_t VesmireAudioProcessor::ownChangeCount (int index) const noexcept { return parameterValues.ownChangeCount (index); }

float VesmireAudioProcessor::ownValue (int index) const noexcept { return parameterValues.ownValue (index); }

bool VesmireAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VesmireAudioProcessor();
}
