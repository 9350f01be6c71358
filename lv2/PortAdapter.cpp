#include "PortAdapter.h"

#include "InnerLibrary.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace vesmire::lv2
{

namespace
{
const LV2_URID_Map* findMap (const LV2_Feature* const* features)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);

    return nullptr;
}

PortAdapter* adapterOf (LV2_Handle handle) { return static_cast<PortAdapter*> (handle); }

// The state is the framework's: saving and restoring pass through to it.
const LV2_State_Interface* innerStateInterface()
{
    const auto* plugin = InnerLibrary::get().plugin;
    return plugin->extension_data != nullptr ? static_cast<const LV2_State_Interface*> (plugin->extension_data (LV2_STATE__interface)) : nullptr;
}
} // namespace

PortAdapter::PortAdapter (LV2_Handle innerInstance, AudioEntry& audioEntry, std::unique_ptr<HostOptions> options, LV2_URID_Map& map,
                          double sampleRate)
    : inner (innerInstance)
    , entry (audioEntry)
    , hostOptions (std::move (options))
    , patchSet (map.map (map.handle, LV2_PATCH__Set))
    , patchSubject (map.map (map.handle, LV2_PATCH__subject))
    , patchProperty (map.map (map.handle, LV2_PATCH__property))
    , patchValue (map.map (map.handle, LV2_PATCH__value))
    , atomFloat (map.map (map.handle, LV2_ATOM__Float))
    , atomDouble (map.map (map.handle, LV2_ATOM__Double))
    , atomInt (map.map (map.handle, LV2_ATOM__Int))
    , atomLong (map.map (map.handle, LV2_ATOM__Long))
    , atomBool (map.map (map.handle, LV2_ATOM__Bool))
    , atomObject (map.map (map.handle, LV2_ATOM__Object))
    , atomBlank (map.map (map.handle, LV2_ATOM__Blank))
    , atomUrid (map.map (map.handle, LV2_ATOM__URID))
    , timePosition (map.map (map.handle, LV2_TIME__Position))
    , timeFrame (map.map (map.handle, LV2_TIME__frame))
    , timeSpeed (map.map (map.handle, LV2_TIME__speed))
    , timeBeatsPerMinute (map.map (map.handle, LV2_TIME__beatsPerMinute))
    , timeBar (map.map (map.handle, LV2_TIME__bar))
    , timeBarBeat (map.map (map.handle, LV2_TIME__barBeat))
    , timeBeat (map.map (map.handle, LV2_TIME__beat))
    , timeBeatsPerBar (map.map (map.handle, LV2_TIME__beatsPerBar))
    , timeBeatUnit (map.map (map.handle, LV2_TIME__beatUnit))
    , pluginUrid (map.map (map.handle, InnerLibrary::get().plugin->URI))
    , time (sampleRate)
{
    lv2_atom_forge_init (&forge, &map);

    // The framework names each parameter's property after the plug-in's URI and the parameter ID.
    const std::string prefix = std::string (InnerLibrary::get().plugin->URI) + ":";

    for (std::size_t i = 0; i < PortLayout::parameterCount; ++i)
    {
        properties[i] = map.map (map.handle, (prefix + ParameterIDs::all[i]).c_str());
        lastPortValue[i] = std::numeric_limits<float>::quiet_NaN();
    }
}

LV2_Handle PortAdapter::instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto& library = InnerLibrary::get();
    auto* map = const_cast<LV2_URID_Map*> (findMap (features));

    if (library.plugin == nullptr || library.takeAudioEntry == nullptr || map == nullptr)
        return nullptr;

    auto options = HostOptions::read (features, *map);

    if (options == nullptr)
        return nullptr;

    // The framework makes the plug-in on this thread, and the plug-in leaves its entry here.
    auto* innerInstance = library.plugin->instantiate (library.plugin, sampleRate, bundlePath, options->frameworkFeatures());
    auto* entry = library.takeAudioEntry();

    if (innerInstance == nullptr || entry == nullptr)
    {
        if (innerInstance != nullptr)
            library.plugin->cleanup (innerInstance);

        return nullptr;
    }

    auto* adapter = new (std::nothrow) PortAdapter (innerInstance, *entry, std::move (options), *map, sampleRate);

    if (adapter == nullptr)
        library.plugin->cleanup (innerInstance);

    return adapter;
}

void PortAdapter::connectPort (LV2_Handle handle, uint32_t port, void* data) { adapterOf (handle)->connect (port, data); }

void PortAdapter::activate (LV2_Handle handle)
{
    if (auto* activateInner = InnerLibrary::get().plugin->activate)
        activateInner (adapterOf (handle)->inner);
}

void PortAdapter::run (LV2_Handle handle, uint32_t frames) { adapterOf (handle)->process (frames); }

void PortAdapter::deactivate (LV2_Handle handle)
{
    if (auto* deactivateInner = InnerLibrary::get().plugin->deactivate)
        deactivateInner (adapterOf (handle)->inner);
}

void PortAdapter::cleanup (LV2_Handle handle)
{
    auto* adapter = adapterOf (handle);
    InnerLibrary::get().plugin->cleanup (adapter->inner);
    delete adapter;
}

const void* PortAdapter::extensionData (const char* uri)
{
    static const LV2_State_Interface state { store, restore };

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;

    return nullptr;
}

void PortAdapter::connect (uint32_t port, void* data) noexcept
{
    if (port < PortLayout::audioPorts)
        audio[port] = static_cast<float*> (data);
    else if (port == PortLayout::sequenceIn)
        hostIn = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == PortLayout::sequenceOut)
        hostOut = static_cast<LV2_Atom_Sequence*> (data);
    else if (port == PortLayout::latency)
        latency = static_cast<float*> (data);
    else if (port == PortLayout::enabled)
        enabled = static_cast<const float*> (data);
    else if (port >= PortLayout::firstParameter && port < PortLayout::firstParameter + PortLayout::parameterCount)
        ports[port - PortLayout::firstParameter] = static_cast<const float*> (data);
}

void PortAdapter::process (uint32_t frames) noexcept
{
    if (! entry.beginBlock())
    {
        writeOutputs (frames, true);
        return;
    }

    entry.setTransport (time.transport());
    takePorts();

    // The host's messages at their frames: the run up to each, then what it says.
    uint32_t done = 0;
    const float* inputs[] = { audio[0], audio[1] };
    float* outputs[] = { audio[2], audio[3] };

    const auto processUpTo = [&] (uint32_t end)
    {
        const float* in[] = { inputs[0] != nullptr ? inputs[0] + done : nullptr, inputs[1] != nullptr ? inputs[1] + done : nullptr };
        float* out[] = { outputs[0] != nullptr ? outputs[0] + done : nullptr, outputs[1] != nullptr ? outputs[1] + done : nullptr };
        entry.process (in, out, 2, static_cast<int> (end - done));
        time.advance (end - done);
        done = end;
    };

    if (hostIn != nullptr && hostIn->atom.type == forge.Sequence)
    {
        LV2_ATOM_SEQUENCE_FOREACH (hostIn, event)
        {
            float value = 0.0f;
            HostTime::Position position;
            const auto parameter = parameterSetBy (*event, value);
            const auto moved = positionIn (*event, position);

            if (parameter < 0 && ! moved)
                continue;

            // Held to the run, and to the order of what came before it.
            const auto frame = static_cast<uint32_t> (std::clamp<int64_t> (event->time.frames, done, frames > 0 ? frames - 1 : 0));

            if (frame > done)
                processUpTo (frame);

            if (moved)
            {
                time.take (position);
                entry.setTransport (time.transport());
            }
            else
            {
                hostMovedAfter[(std::size_t) parameter].store (entry.ownChangeCount (parameter));
                entry.setHostPlainValue (parameter, value);
            }
        }
    }

    if (done < frames)
        processUpTo (frames);

    entry.endBlock();
    writeOutputs (frames, false);
}

void PortAdapter::takePorts() noexcept
{
    // The first run passes on every port: the host may have set them before it (from a
    // saved session, say), and what it shows is then what the plug-in plays even if the
    // state it restored was saved before a run could pass the values on.
    for (std::size_t i = 0; i < PortLayout::parameterCount; ++i)
    {
        if (ports[i] == nullptr)
            continue;

        const auto value = *ports[i];

        if (! std::isfinite (value) || value == lastPortValue[i])
            continue;

        lastPortValue[i] = value;
        hostMovedAfter[i].store (entry.ownChangeCount (static_cast<int> (i)));
        entry.setHostPlainValue (static_cast<int> (i), value);
    }

    // The host's own bypass: a disabled plug-in passes its input through.
    const auto isEnabled = enabled == nullptr || *enabled > 0.5f ? 1.0f : 0.0f;

    if (isEnabled != lastEnabled)
    {
        lastEnabled = isEnabled;
        entry.setHostValue (AudioEntry::bypass, 1.0 - isEnabled);
    }
}

bool PortAdapter::positionIn (const LV2_Atom_Event& event, HostTime::Position& position) const noexcept
{
    if (event.body.type != atomObject && event.body.type != atomBlank)
        return false;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);

    if (object->body.otype != timePosition)
        return false;

    const LV2_Atom *frame = nullptr, *speed = nullptr, *bpm = nullptr, *bar = nullptr, *barBeat = nullptr, *beat = nullptr,
                   *beatsPerBar = nullptr, *beatUnit = nullptr;
    lv2_atom_object_get (object, timeFrame, &frame, timeSpeed, &speed, timeBeatsPerMinute, &bpm, timeBar, &bar, timeBarBeat, &barBeat,
                         timeBeat, &beat, timeBeatsPerBar, &beatsPerBar, timeBeatUnit, &beatUnit, 0);

    position.hasFrame = readNumber (frame, position.frame);
    position.hasSpeed = readNumber (speed, position.speed);
    position.hasTempo = readNumber (bpm, position.beatsPerMinute);
    position.hasBar = readNumber (bar, position.bar);
    position.hasBarBeat = readNumber (barBeat, position.barBeat);
    position.hasBeat = readNumber (beat, position.beat);
    position.hasBeatsPerBar = readNumber (beatsPerBar, position.beatsPerBar);
    position.hasBeatUnit = readNumber (beatUnit, position.beatUnit);
    return true;
}

int PortAdapter::parameterSetBy (const LV2_Atom_Event& event, float& value) const noexcept
{
    if (event.body.type != atomObject)
        return -1;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);

    if (object->body.otype != patchSet)
        return -1;

    const LV2_Atom* subject = nullptr;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* sent = nullptr;
    lv2_atom_object_get (object, patchSubject, &subject, patchProperty, &property, patchValue, &sent, 0);

    // Meant for this plug-in, of one of its parameters, with a number.
    if ((subject != nullptr && ! (subject->type == atomUrid && reinterpret_cast<const LV2_Atom_URID*> (subject)->body == pluginUrid))
        || property == nullptr || property->type != atomUrid || sent == nullptr)
        return -1;

    const auto* found = std::find (properties.begin(), properties.end(), reinterpret_cast<const LV2_Atom_URID*> (property)->body);

    if (found == properties.end())
        return -1;

    double number = 0.0;

    if (! readNumber (sent, number))
        return -1;

    value = static_cast<float> (number);
    return static_cast<int> (found - properties.begin());
}

bool PortAdapter::readNumber (const LV2_Atom* atom, double& number) const noexcept
{
    if (atom == nullptr)
        return false;

    if (atom->type == atomFloat)
        number = reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    else if (atom->type == atomDouble)
        number = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    else if (atom->type == atomInt || atom->type == atomBool)
        number = reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    else if (atom->type == atomLong)
        number = static_cast<double> (reinterpret_cast<const LV2_Atom_Long*> (atom)->body);
    else
        return false;

    return true;
}

void PortAdapter::writeOutputs (uint32_t frames, bool silent) noexcept
{
    if (silent)
        for (auto* output : { audio[2], audio[3] })
            if (output != nullptr)
                std::fill (output, output + frames, 0.0f);

    if (latency != nullptr)
        *latency = 0.0f;

    // Nothing to tell the host here: values the plug-in sets itself reach it through its window.
    if (hostOut != nullptr)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (hostOut), sizeof (LV2_Atom) + hostOut->atom.size);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_pop (&forge, &sequence);
    }
}

bool PortAdapter::takeReport (std::size_t parameter, std::uint32_t& generationSeen, float& value) const noexcept
{
    const auto generation = entry.ownChangeCount (static_cast<int> (parameter));

    if (generation == generationSeen)
        return false;

    generationSeen = generation;

    if (generation == hostMovedAfter[parameter].load())
        return false;

    value = entry.ownValue (static_cast<int> (parameter));
    return true;
}

LV2_State_Status PortAdapter::store (LV2_Handle handle, LV2_State_Store_Function storeFunction, LV2_State_Handle state,
                                     uint32_t flags, const LV2_Feature* const* features)
{
    const auto* innerState = innerStateInterface();
    auto* adapter = adapterOf (handle);

    // The framework saves its own copy of the values, which must first hold the host's.
    adapter->entry.syncHostValues();
    return innerState != nullptr ? innerState->save (adapter->inner, storeFunction, state, flags, features) : LV2_STATE_ERR_UNKNOWN;
}

LV2_State_Status PortAdapter::restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieveFunction, LV2_State_Handle state,
                                       uint32_t flags, const LV2_Feature* const* features)
{
    const auto* innerState = innerStateInterface();
    auto* adapter = adapterOf (handle);
    adapter->entry.syncHostValues();
    return innerState != nullptr ? innerState->restore (adapter->inner, retrieveFunction, state, flags, features) : LV2_STATE_ERR_UNKNOWN;
}

} // namespace vesmire::lv2
