/*
 * Wraps the framework's instance in LV2 callbacks and turns each run of the host into one sorted
 * list of events for the audio entry. Lifecycle and state calls go on to the inner instance; a run
 * does not. It starts the list with the transport, adds the moved ports, then the messages from
 * the host's sequence, and hands the block over once the host's time has been carried on. Values
 * that find the list full wait in one slot per parameter and join at the end. A change count per
 * parameter, shared with takeReport, tells whether the host has spoken since the plug-in last set
 * a value.
 */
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
// The array ends at a null pointer, and a null array counts as empty. A null result makes
// instantiate refuse the host.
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
    // Reached only with an instance in hand, and instantiate makes none without the library's
    // descriptor, so the pointer is not null here.
    const auto* plugin = InnerLibrary::get().plugin;
    return plugin->extension_data != nullptr ? static_cast<const LV2_State_Interface*> (plugin->extension_data (LV2_STATE__interface)) : nullptr;
}
} // namespace

// Every URI is mapped here, because a host's map function need not be fit for the processing
// thread; a run then compares plain integers. The entry is held by reference and must outlive the
// adapter.
PortAdapter::PortAdapter (LV2_Handle innerInstance, EntryPoints& entryPoints, std::unique_ptr<HostOptions> options, LV2_URID_Map& map,
                          double sampleRate)
    : inner (innerInstance)
    , entry (entryPoints)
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
    , atomFrameTime (map.map (map.handle, LV2_ATOM__frameTime))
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
    // The forge looks up the atom types it needs now. readSequence also borrows its Sequence type
    // to recognise the host's input.
    lv2_atom_forge_init (&forge, &map);

    // The framework names each parameter's property after the plug-in's URI and the parameter ID.
    const std::string prefix = std::string (InnerLibrary::get().plugin->URI) + ":";

    for (std::size_t i = 0; i < PortLayout::parameterCount; ++i)
    {
        // A property sits at its parameter's own index, which lets parameterSetBy turn the place
        // where it finds a property into the parameter number.
        properties[i] = map.map (map.handle, (prefix + ParameterIDs::all[i]).c_str());
        // NaN equals nothing, itself included, so the first finite value on a port counts as
        // moved, whatever it is.
        lastPortValue[i] = std::numeric_limits<float>::quiet_NaN();
    }
}

LV2_Handle PortAdapter::instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto& library = InnerLibrary::get();
    auto* map = const_cast<LV2_URID_Map*> (findMap (features));

    // All three are needed before anything is made: the descriptor to build from, the function
    // that yields the audio entry, and the map, which is dereferenced just below.
    if (library.plugin == nullptr || library.takeEntryPoints == nullptr || map == nullptr)
        return nullptr;

    // Making the instance allocates, and the framework prepares the plug-in while it makes it:
    // where memory runs out, the host gets no instance rather than an exception through C.
    LV2_Handle innerInstance = nullptr;

    try
    {
        auto options = HostOptions::read (features, *map);

        if (options == nullptr)
            return nullptr;

        // The framework makes the plug-in on this thread, and the plug-in leaves its entry here.
        innerInstance = library.plugin->instantiate (library.plugin, sampleRate, bundlePath, options->frameworkFeatures());
        // The entry belongs to the instance this thread has just made, so it is asked for at once,
        // before the thread can make another.
        auto* entry = library.takeEntryPoints();

        if (innerInstance == nullptr || entry == nullptr)
        {
            // An instance without an audio entry could not be run by the adapter, so it is undone
            // here.
            if (innerInstance != nullptr)
                library.plugin->cleanup (innerInstance);

            return nullptr;
        }

        // From here the adapter holds the inner instance and cleanup releases it. If the
        // allocation or the constructor throws, the local handle is still set and the catch block
        // releases it instead.
        return new PortAdapter (innerInstance, *entry, std::move (options), *map, sampleRate);
    }
    catch (...)
    {
        // A plug-in made and gone with the failure leaves nothing to take.
        library.takeEntryPoints();

        if (innerInstance != nullptr)
            library.plugin->cleanup (innerInstance);

        return nullptr;
    }
}

void PortAdapter::connectPort (LV2_Handle handle, uint32_t port, void* data) { adapterOf (handle)->connect (port, data); }

void PortAdapter::activate (LV2_Handle handle)
{
    auto* adapter = adapterOf (handle);

    // LV2 lets a plug-in leave activate and deactivate null, so each is checked before the call.
    if (auto* activateInner = InnerLibrary::get().plugin->activate)
        activateInner (adapter->inner);

    // What the plug-in heard before it was deactivated must not play out now.
    adapter->entry.audio.resetHistory();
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
    // The inner instance goes first: its handle is read from the adapter, and the options it was
    // made with live until the adapter is deleted.
    InnerLibrary::get().plugin->cleanup (adapter->inner);
    delete adapter;
}

const void* PortAdapter::extensionData (const char* uri)
{
    // Static because the host keeps the pointer after the call. It holds only functions, so one
    // table serves every instance.
    static const LV2_State_Interface state { store, restore };

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;

    return nullptr;
}

// Only stores the pointer; data is read and written during a run. A host may connect null, which
// is why the users of these pointers check them, and a port number outside the layout is ignored.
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
    // A run too long to count in the audio path's frames is refused; no host comes near it.
    const auto countable = frames <= static_cast<uint32_t> (std::numeric_limits<std::int32_t>::max());
    // With 3000000000 frames, above the limit of 2147483647, length is 0 and events land on frame
    // 0, while writeOutputs still gets the full count to silence.
    const auto length = countable ? static_cast<std::int32_t> (frames) : 0;

    // What was left over belongs to one run. Without this reset, an old value would be added again
    // at the end of the next one.
    events.clear();
    valueLeftOver.fill (false);
    transportLeftOver = false;
    timeCarriedTo = 0;

    // The run begins with the transport carried over from the last one; a position in the sequence
    // adds another at its own frame. The list has just been emptied, so the result needs no check.
    events.add (BlockEvent::transportAt (0, time.transport()));
    // Ports come before the sequence, so a message for the same parameter at frame 0 is added
    // after the port's value.
    takePorts();
    readSequence (static_cast<uint32_t> (length));

    // The host's time goes on to the run's end, processed or not.
    time.advance (static_cast<uint32_t> (length - timeCarriedTo));

    // At most one value per parameter and one transport can be left over, which matches the
    // parameterCount + 1 given as the list's second size.
    for (std::size_t i = 0; i < PortLayout::parameterCount; ++i)
        if (valueLeftOver[i])
            events.addFinal (leftOverValues[i]);

    if (transportLeftOver)
        events.addFinal (leftOverTransport);

    // Left-over events keep their own frames but are added in parameter order: one at frame 900
    // may precede one at frame 100. Sorting must therefore wait until everything is in.
    events.sort();

    // The block only points to these local arrays, so they must stay in scope until the audio
    // entry returns. Audio ports 0 and 1 are the inputs, 2 and 3 the outputs.
    const float* inputs[] = { audio[0], audio[1] };
    float* outputs[] = { audio[2], audio[3] };
    AudioBlock block;
    block.readable = countable;
    block.inputs = inputs;
    block.outputs = outputs;
    block.channels = 2;
    block.numSamples = length;
    entry.audio.process (block, events.list());
    // Comes after the input sequence has been read, since LV2 lets a host share one buffer between
    // an input and an output port.
    writeOutputs (frames, ! countable);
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

        // Compared with the port's own last value, not with what the plug-in now plays: a port the
        // host leaves alone must not undo a value set by the window or a message. A value that is
        // not finite is not remembered either, so 0.5, NaN, 0.5 gives one event.
        if (! std::isfinite (value) || value == lastPortValue[i])
            continue;

        lastPortValue[i] = value;
        addValue (0, static_cast<int> (i), value);
    }

    // The host's own bypass: a disabled plug-in passes its input through.
    const auto isEnabled = enabled == nullptr || *enabled > 0.5f ? 1.0f : 0.0f;

    // An unconnected port counts as enabled. As lastEnabled starts at 1, an instance enabled from
    // the outset sends nothing; a drop to 0 sends 1.0 - 0 = 1, which turns bypass on.
    if (isEnabled != lastEnabled)
    {
        lastEnabled = isEnabled;
        events.add (BlockEvent::valueAt (0, EntryParameters::bypass, 1.0 - isEnabled, BlockEvent::Kind::normalisedValue));
    }
}

void PortAdapter::addValue (std::int32_t frame, int parameter, float plain) noexcept
{
    // Notes how many changes of its own the plug-in had made when the host spoke. While the count
    // stays there, takeReport holds its value back as overtaken. It is atomic because the window's
    // side reads it too.
    hostMovedAfter[(std::size_t) parameter].store (entry.control.ownChangeCount (parameter));
    const auto event = BlockEvent::valueAt (frame, parameter, plain, BlockEvent::Kind::plainValue);

    // A value that finds the events full waits for the room kept for each parameter's last.
    valueLeftOver[(std::size_t) parameter] = ! events.add (event);
    // Each later value replaces the one before: with the list full, 0.2 at frame 10 and then 0.7
    // at frame 20 leave only 0.7 at frame 20.
    leftOverValues[(std::size_t) parameter] = event;
}

void PortAdapter::readSequence (uint32_t frames) noexcept
{
    if (hostIn == nullptr || hostIn->atom.type != forge.Sequence)
        return;

    // As far as the sequence says it goes, and no further than the host said the port holds.
    std::uint64_t size = hostIn->atom.size;

    // An atom's size leaves out its own 8-byte header, so a port of 8192 bytes holds at most 8184
    // bytes of body.
    if (const auto portSize = hostOptions->sequenceSize(); portSize > 0)
        size = std::min<std::uint64_t> (size, portSize - sizeof (LV2_Atom));

    // The body's own header must fit before its unit is read. An empty sequence is exactly that
    // header: it passes, and the loop then finds no event.
    if (size < sizeof (LV2_Atom_Sequence_Body))
        return;

    // Time stamps in frames; a host that counts in beats gets its events where the run has got to.
    const auto inFrames = hostIn->body.unit == 0 || hostIn->body.unit == atomFrameTime;
    const auto* at = reinterpret_cast<const std::uint8_t*> (&hostIn->body) + sizeof (LV2_Atom_Sequence_Body);
    const auto* end = reinterpret_cast<const std::uint8_t*> (&hostIn->body) + size;
    // A run of no frames gives 0, not -1, so that the clamp's upper bound never falls below its
    // lower one.
    const auto lastFrame = static_cast<std::int64_t> (frames > 0 ? frames - 1 : 0);
    std::int32_t reached = 0;

    for (int read = 0; read < maxEventsPerRun && static_cast<std::size_t> (end - at) >= sizeof (LV2_Atom_Event); ++read)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (at);
        // Added in 64 bits, so that a body size near 4294967295 gives a large sum that fails the
        // next check instead of wrapping to a small one.
        const auto eventSize = sizeof (LV2_Atom_Event) + static_cast<std::uint64_t> (event->body.size);

        if (eventSize > static_cast<std::uint64_t> (end - at))
            return;

        // In a run of 256 frames, stamps of 100, 40 and 900 become 100, 100 and 255, so frames
        // never go back.
        const auto frame = inFrames ? std::clamp<std::int64_t> (event->time.frames, reached, lastFrame) : reached;
        reached = static_cast<std::int32_t> (frame);
        take (*event, reached);

        // Events start on 8-byte boundaries: one of 36 bytes takes up 40. The last may come
        // without its padding, so the padded size is checked before the pointer moves.
        const auto padded = (eventSize + 7u) & ~static_cast<std::uint64_t> (7u);

        if (padded >= static_cast<std::uint64_t> (end - at))
            return;

        at += padded;
    }
}

void PortAdapter::take (const LV2_Atom_Event& event, std::int32_t frame) noexcept
{
    // The size check comes before the object's type is read. Blank is an older form of object,
    // taken here for positions only.
    if ((event.body.type != atomObject && event.body.type != atomBlank) || event.body.size < sizeof (LV2_Atom_Object_Body))
        return;

    const auto& object = reinterpret_cast<const LV2_Atom_Object&> (event.body);

    if (object.body.otype == timePosition)
    {
        HostTime::Position position;
        positionIn (object, position);

        // Up to the position, the host's time went on as it was.
        time.advance (static_cast<uint32_t> (frame - timeCarriedTo));
        // With a position at frame 200 of 512, the old tempo covers 200 frames here and process
        // carries the new one over the other 312.
        timeCarriedTo = frame;
        time.take (position);

        const auto transport = BlockEvent::transportAt (frame, time.transport());
        transportLeftOver = ! events.add (transport);
        leftOverTransport = transport;
        return;
    }

    float value = 0.0f;

    if (event.body.type == atomObject && object.body.otype == patchSet)
        if (const auto parameter = parameterSetBy (object, value); parameter >= 0)
            addValue (frame, parameter, value);
}

namespace
{
/** Finds the values of an object's properties by their keys, the first of each; reading
    ends at a property that does not fit in the object. */
template <std::size_t count>
void findProperties (const LV2_Atom_Object& object, const LV2_URID (&keys)[count], const LV2_Atom* (&values)[count]) noexcept
{
    // Walks the properties as readSequence walks events, with the same padding. The caller passes
    // the values as nulls: one still null afterwards was not found, and the null test keeps the
    // first match. The results point into the host's buffer and hold for this run only.
    const auto* body = reinterpret_cast<const std::uint8_t*> (&object.body);
    const auto* at = body + sizeof (LV2_Atom_Object_Body);
    const auto* end = body + object.atom.size;

    while (static_cast<std::size_t> (end - at) >= sizeof (LV2_Atom_Property_Body))
    {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (at);
        const auto size = sizeof (LV2_Atom_Property_Body) + static_cast<std::uint64_t> (property->value.size);

        if (size > static_cast<std::uint64_t> (end - at))
            return;

        for (std::size_t k = 0; k < count; ++k)
            if (property->key == keys[k] && values[k] == nullptr)
                values[k] = &property->value;

        const auto padded = (size + 7u) & ~static_cast<std::uint64_t> (7u);

        if (padded >= static_cast<std::uint64_t> (end - at))
            return;

        at += padded;
    }
}
} // namespace

void PortAdapter::positionIn (const LV2_Atom_Object& object, HostTime::Position& position) const noexcept
{
    // The order of the keys fixes the indices used below, so the two must change together.
    const LV2_URID keys[] = { timeFrame, timeSpeed, timeBeatsPerMinute, timeBar, timeBarBeat, timeBeat, timeBeatsPerBar, timeBeatUnit };
    const LV2_Atom* found[std::size (keys)] = {};
    findProperties (object, keys, found);

    // A value that is missing or no number gives false and leaves the field at its 0.0.
    position.hasFrame = readNumber (found[0], position.frame);
    position.hasSpeed = readNumber (found[1], position.speed);
    position.hasTempo = readNumber (found[2], position.beatsPerMinute);
    position.hasBar = readNumber (found[3], position.bar);
    position.hasBarBeat = readNumber (found[4], position.barBeat);
    position.hasBeat = readNumber (found[5], position.beat);
    position.hasBeatsPerBar = readNumber (found[6], position.beatsPerBar);
    position.hasBeatUnit = readNumber (found[7], position.beatUnit);
}

int PortAdapter::parameterSetBy (const LV2_Atom_Object& object, float& value) const noexcept
{
    const LV2_URID keys[] = { patchSubject, patchProperty, patchValue };
    const LV2_Atom* found[std::size (keys)] = {};
    findProperties (object, keys, found);
    const auto* subject = found[0];
    const auto* property = found[1];
    const auto* sent = found[2];

    // The size is checked before the body is read. A message without a subject is accepted, but
    // one whose subject is something else than this plug-in is refused.
    const auto isUrid = [this] (const LV2_Atom* atom) { return atom->type == atomUrid && atom->size >= sizeof (LV2_URID); };

    // Meant for this plug-in, of one of its parameters, with a number.
    if ((subject != nullptr && ! (isUrid (subject) && reinterpret_cast<const LV2_Atom_URID*> (subject)->body == pluginUrid))
        || property == nullptr || ! isUrid (property) || sent == nullptr)
        return -1;

    const auto* named = std::find (properties.begin(), properties.end(), reinterpret_cast<const LV2_Atom_URID*> (property)->body);

    if (named == properties.end())
        return -1;

    double number = 0.0;

    if (! readNumber (sent, number))
        return -1;

    // Written only after every check has passed, so the caller's value is untouched when -1 comes
    // back.
    value = static_cast<float> (number);
    return static_cast<int> (named - properties.begin());
}

// findProperties has already made sure that the stated size lies within the object, so testing
// that size is enough to bound the read. A Double of 4 bytes is refused though its type matches.
// On failure the number is left as it was.
bool PortAdapter::readNumber (const LV2_Atom* atom, double& number) const noexcept
{
    if (atom == nullptr)
        return false;

    // Only as many bytes as the atom holds.
    if (atom->type == atomFloat && atom->size >= 4)
        number = static_cast<double> (reinterpret_cast<const LV2_Atom_Float*> (atom)->body);
    else if ((atom->type == atomInt || atom->type == atomBool) && atom->size >= 4)
        number = reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    else if (atom->type == atomDouble && atom->size >= 8)
        number = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    else if (atom->type == atomLong && atom->size >= 8)
        number = static_cast<double> (reinterpret_cast<const LV2_Atom_Long*> (atom)->body);
    else
        return false;

    return true;
}

void PortAdapter::writeOutputs (uint32_t frames, bool silent) noexcept
{
    // The full unsigned count is used here, which the block's signed length could not carry.
    if (silent)
        for (auto* output : { audio[2], audio[3] })
            if (output != nullptr)
                std::fill (output, output + frames, 0.0f);

    if (latency != nullptr)
        *latency = 0.0f;

    // Nothing to tell the host here: values the plug-in sets itself reach it through its window.
    if (hostOut != nullptr)
    {
        // Before a run, the output atom's size tells how much body the host has room for: 4088
        // means 4096 bytes with the header. It must be read now, as writing the sequence head
        // replaces it.
        auto capacity = static_cast<std::uint64_t> (hostOut->atom.size) + sizeof (LV2_Atom);

        if (const auto portSize = hostOptions->sequenceSize(); portSize > 0)
            capacity = std::min<std::uint64_t> (capacity, portSize);

        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (hostOut), static_cast<std::size_t> (capacity));
        LV2_Atom_Forge_Frame sequence;
        // Even with no events a head must be written, or the host would take the size it left
        // there for contents. Unit 0 means frames.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_pop (&forge, &sequence);
    }
}

bool PortAdapter::takeReport (std::size_t parameter, std::uint32_t& generationSeen, float& value) const noexcept
{
    const auto generation = entry.control.ownChangeCount (static_cast<int> (parameter));

    if (generation == generationSeen)
        return false;

    // Marked as seen before the next test, so a change the host has overtaken is dropped for good
    // rather than looked at again.
    generationSeen = generation;

    // If the host moved the parameter at count 3, a count of 3 is held back; once the window sets
    // a value and makes it 4, that value is reported.
    if (generation == hostMovedAfter[parameter].load())
        return false;

    value = entry.control.ownValue (static_cast<int> (parameter));
    return true;
}

LV2_State_Status PortAdapter::store (LV2_Handle handle, LV2_State_Store_Function storeFunction, LV2_State_Handle state,
                                     uint32_t flags, const LV2_Feature* const* features)
{
    const auto* innerState = innerStateInterface();
    auto* adapter = adapterOf (handle);

    // The framework saves its own copy of the values, which must first hold the host's.
    adapter->entry.control.syncHostValues();
    // The framework's function knows only its own instance, so it gets the inner handle; the
    // host's function, state handle, flags and features pass through unchanged.
    return innerState != nullptr ? innerState->save (adapter->inner, storeFunction, state, flags, features) : LV2_STATE_ERR_UNKNOWN;
}

LV2_State_Status PortAdapter::restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieveFunction, LV2_State_Handle state,
                                       uint32_t flags, const LV2_Feature* const* features)
{
    const auto* innerState = innerStateInterface();
    auto* adapter = adapterOf (handle);
    // The host's values are brought in before the framework restores, so the restored ones arrive
    // later.
    adapter->entry.control.syncHostValues();
    return innerState != nullptr ? innerState->restore (adapter->inner, retrieveFunction, state, flags, features) : LV2_STATE_ERR_UNKNOWN;
}

} // namespace vesmire::lv2
