/*
 * Plays the host's part for one plug-in instance: it builds the component and controller from a
 * factory, links them, and drives processing and state through them. Construction must succeed in
 * full before anything else is called, and start must succeed before process. Stopping and
 * destruction undo those steps in a fixed order. Two free functions serve the tests besides: one
 * pumps messages for a set time, the other prints class IDs.
 */
#include "Vst3Plugin.h"

#include "public.sdk/source/common/memorystream.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
    #include <windows.h>
#endif

using namespace Steinberg;

namespace vesmire::test
{

namespace
{
template <typename Interface>
IPtr<Interface> queryFrom (FUnknown* object)
{
    // A successful queryInterface has already added a reference, so owned adopts it without adding
    // another. A null object or an unsupported interface gives an empty pointer.
    Interface* result = nullptr;

    if (object != nullptr && object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) == kResultOk)
        return owned (result);

    return {};
}
} // namespace

void runHostMessages (int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    while (std::chrono::steady_clock::now() < until)
    {
#ifdef _WIN32
        MSG message;

        // Empties the whole queue on each pass; the null window handle takes in messages for every
        // window of the calling thread.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
#endif
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

std::string toHex (const TUID id)
{
    std::string text;
    char byte[3];

    for (int i = 0; i < 16; ++i)
    {
        // The inner cast stops sign extension: where char is signed, byte 0xAB would otherwise
        // print as FFFFFFAB and be cut to "FF" by the three-character buffer.
        std::snprintf (byte, sizeof (byte), "%02X", static_cast<unsigned> (static_cast<unsigned char> (id[i])));
        text += byte;
    }

    return text;
}

Vst3Plugin::Vst3Plugin (IPluginFactory& factory)
    : host (owned (new HostApplication())), handler (owned (new ComponentHandler()))
{
    // Class 0 is taken to be the audio component; the controller's class is then asked of the
    // component itself, not looked up in the factory's list.
    PClassInfo info;

    if (factory.getClassInfo (0, &info) != kResultOk)
        throw std::runtime_error ("no class 0");

    Vst::IComponent* rawComponent = nullptr;

    if (factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&rawComponent)) != kResultOk || rawComponent == nullptr)
        throw std::runtime_error ("cannot create the component");

    component = owned (rawComponent);

    if (component->initialize (host) != kResultOk)
        throw std::runtime_error ("component did not initialise");

    processor = queryFrom<Vst::IAudioProcessor> (component);

    TUID controllerId;

    if (component->getControllerClassId (controllerId) != kResultOk)
        throw std::runtime_error ("no controller class");

    Vst::IEditController* rawController = nullptr;

    if (factory.createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&rawController)) != kResultOk || rawController == nullptr)
        throw std::runtime_error ("cannot create the controller");

    controller = owned (rawController);

    if (controller->initialize (host) != kResultOk)
        throw std::runtime_error ("controller did not initialise");

    controller->setComponentHandler (handler);

    componentConnection = queryFrom<Vst::IConnectionPoint> (component);
    controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);

    // Linked in both directions or not at all; the destructor makes the same test before
    // disconnecting.
    if (componentConnection && controllerConnection)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }

    MemoryStream stream;

    if (component->getState (&stream) == kResultOk)
    {
        // Writing the state left the position at its end, so without the rewind the controller
        // would find nothing to read.
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
    }
}

Vst3Plugin::~Vst3Plugin()
{
    // Processing ends first, then the two halves let go of each other, and both are terminated
    // before their last references here are dropped. The host context and handler are members
    // released after this body, so they outlive both terminate calls.
    stop();

    if (componentConnection && controllerConnection)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;
    controller->setComponentHandler (nullptr);
    controller->terminate();
    component->terminate();
    processor = nullptr;
    controller = nullptr;
    component = nullptr;
}

tresult Vst3Plugin::start (double sampleRate, int maxBlock, int channels)
{
    // Any channel count other than 1 is set up as stereo.
    Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement in = arrangement, out = arrangement;

    if (auto result = processor->setBusArrangements (&in, 1, &out, 1); result != kResultTrue)
        return result;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };

    if (auto result = processor->setupProcessing (setup); result != kResultOk)
        return result;

    // Buses are switched on while the component is still inactive, ahead of setActive.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    if (auto result = component->setActive (true); result != kResultOk)
        return result;

    // Set only once activation has succeeded, so after an early return above stop() has nothing to
    // undo.
    active = true;
    processor->setProcessing (true);
    return kResultOk;
}

void Vst3Plugin::stop()
{
    if (active)
    {
        // The reverse of start: processing is switched off before the component is deactivated.
        // The flag makes a repeated call harmless, such as the destructor's after an explicit
        // stop.
        processor->setProcessing (false);
        component->setActive (false);
        active = false;
    }
}

tresult Vst3Plugin::process (std::vector<float*>& channels, int numSamples, Vst::IParameterChanges* changes)
{
    Vst::AudioBusBuffers input, output;
    input.numChannels = output.numChannels = static_cast<int32> (channels.size());
    // Input and output share the same channel pointers, so the result overwrites the source
    // samples. The number of pointers should match the channels given to start, and numSamples
    // must not exceed its maxBlock.
    input.channelBuffers32 = output.channelBuffers32 = channels.data();

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = changes;
    return processor->process (data);
}

std::vector<char> Vst3Plugin::getState()
{
    MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        return {};

    const auto* data = stream.getData();
    // Copies the bytes out before the local stream is destroyed. An empty result can mean either a
    // failed call or an empty state.
    return std::vector<char> (data, data + stream.getSize());
}

tresult Vst3Plugin::setState (const std::vector<char>& blob)
{
    // The stream reads the caller's bytes in place; the const_cast is there because its
    // constructor takes a non-const pointer.
    MemoryStream stream (const_cast<char*> (blob.data()), static_cast<TSize> (blob.size()));

    // If the component refuses the blob, the controller is never shown it and keeps its present
    // values.
    if (auto result = component->setState (&stream); result != kResultOk)
        return result;

    // The controller may answer kNotImplemented here, as the SDK's base class does; hosts carry on.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&stream);
    return kResultOk;
}

} // namespace vesmire::test
