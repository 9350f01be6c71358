#pragma once

#include "Vst3HostContext.h"
#include "Vst3Module.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <vector>

namespace vesmire::test
{

/** One plug-in instance set up the way a host sets it up: component and
    controller created from the factory, initialised with a host context,
    connected to each other, and the controller given the component's state. */
class Vst3Plugin
{
public:
    explicit Vst3Plugin (Steinberg::IPluginFactory& factory);
    ~Vst3Plugin();

    Vst3Plugin (const Vst3Plugin&) = delete;
    Vst3Plugin& operator= (const Vst3Plugin&) = delete;

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<HostApplication> host;
    Steinberg::IPtr<ComponentHandler> handler;

    /** Prepares for 32-bit processing at a rate and maximum block size, and starts processing. */
    Steinberg::tresult start (double sampleRate, int maxBlock, int channels = 2);
    void stop();

    /** Runs one block in place on channels (one or two pointers), with optional parameter changes. */
    Steinberg::tresult process (std::vector<float*>& channels, int numSamples,
                                Steinberg::Vst::IParameterChanges* changes = nullptr);

    /** The component's state blob, as a host stores it. */
    std::vector<char> getState();
    Steinberg::tresult setState (const std::vector<char>& blob);

    Steinberg::Vst::ParamValue getNormalised (Steinberg::Vst::ParamID id) { return controller->getParamNormalized (id); }

private:
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    bool active = false;
};

/** Lets the plug-in's own messages run for a while, as a host's message loop does: on
    Windows they arrive on the thread that created the plug-in, elsewhere the plug-in
    runs a message thread of its own. */
void runHostMessages (int milliseconds);

/** Hex text of a class ID in the byte order it is stored in. */
std::string toHex (const Steinberg::TUID id);

} // namespace vesmire::test
