// A tap on an LV2 plug-in's input, for the Ardour test: it stands in the bundle in place of
// the plug-in's library (libVesmireLv2.so), which it loads from beside itself under the name
// libVesmireLv2Tapped.so and passes every call on to, and notes for each run whether the host
// sent a time:Position in it, and where the host activated the instance (which starts its
// sound afresh). When the instance goes, it appends one line per run to the file
// VESMIRE_POSITION_LOG names: "RUN FRAMES -" for a run without a position, or
// "RUN FRAMES BPM SPEED FRAME" for one with (the first position of the run), and "activate"
// where the host activated it.

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t sequenceIn = 4;

struct Library
{
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;

    static const Library& get()
    {
        static const Library library = []
        {
            Library loaded;
            Dl_info self {};

            if (dladdr (reinterpret_cast<void*> (&Library::get), &self) == 0 || self.dli_fname == nullptr)
                return loaded;

            std::string path (self.dli_fname);
            path = path.substr (0, path.find_last_of ('/') + 1) + "libVesmireLv2Tapped.so";

            if (auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
            {
                if (auto* entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor")))
                    loaded.plugin = entry (0);

                if (auto* entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (handle, "lv2ui_descriptor")))
                    loaded.ui = entry (0);
            }
            else
            {
                std::fprintf (stderr, "position tap: cannot load %s: %s\n", path.c_str(), dlerror());
            }

            return loaded;
        }();

        return library;
    }
};

struct Run
{
    uint32_t frames;
    bool position;
    double bpm, speed, frame;
    bool activation = false;
};

/** What the tap keeps of one instance; the host knows it by the tapped plug-in's handle. */
struct Tap
{
    LV2_Handle inner = nullptr;
    const LV2_Atom_Sequence* in = nullptr;
    LV2_URID object = 0, blank = 0, position = 0, bpm = 0, speed = 0, frame = 0, atomFloat = 0, atomDouble = 0, atomLong = 0, atomInt = 0;
    std::vector<Run> runs;
};

std::vector<Tap*> taps;

Tap* tapOf (LV2_Handle handle)
{
    for (auto* tap : taps)
        if (tap->inner == handle)
            return tap;

    return nullptr;
}

double numberIn (const Tap& tap, const LV2_Atom* atom)
{
    if (atom == nullptr)
        return -1.0;

    if (atom->type == tap.atomFloat)
        return reinterpret_cast<const LV2_Atom_Float*> (atom)->body;

    if (atom->type == tap.atomDouble)
        return reinterpret_cast<const LV2_Atom_Double*> (atom)->body;

    if (atom->type == tap.atomLong)
        return (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;

    if (atom->type == tap.atomInt)
        return reinterpret_cast<const LV2_Atom_Int*> (atom)->body;

    return -1.0;
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const auto* plugin = Library::get().plugin;
    auto* inner = plugin != nullptr ? plugin->instantiate (plugin, rate, bundle, features) : nullptr;

    if (inner == nullptr)
        return nullptr;

    auto* tap = new Tap;
    tap->inner = inner;
    tap->runs.reserve (1 << 20);

    for (auto* const* f = features; *f != nullptr; ++f)
    {
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
        {
            auto* map = static_cast<LV2_URID_Map*> ((*f)->data);
            const auto id = [map] (const char* uri) { return map->map (map->handle, uri); };
            tap->object = id (LV2_ATOM__Object);
            tap->blank = id (LV2_ATOM__Blank);
            tap->position = id (LV2_TIME__Position);
            tap->bpm = id (LV2_TIME__beatsPerMinute);
            tap->speed = id (LV2_TIME__speed);
            tap->frame = id (LV2_TIME__frame);
            tap->atomFloat = id (LV2_ATOM__Float);
            tap->atomDouble = id (LV2_ATOM__Double);
            tap->atomLong = id (LV2_ATOM__Long);
            tap->atomInt = id (LV2_ATOM__Int);
        }
    }

    taps.push_back (tap);
    return inner;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    if (auto* tap = tapOf (handle); tap != nullptr && port == sequenceIn)
        tap->in = static_cast<const LV2_Atom_Sequence*> (data);

    Library::get().plugin->connect_port (handle, port, data);
}

void run (LV2_Handle handle, uint32_t frames)
{
    if (auto* tap = tapOf (handle); tap != nullptr && tap->runs.size() < tap->runs.capacity())
    {
        Run seen { frames, false, 0.0, 0.0, 0.0 };

        if (tap->in != nullptr)
        {
            LV2_ATOM_SEQUENCE_FOREACH (tap->in, event)
            {
                if (seen.position || (event->body.type != tap->object && event->body.type != tap->blank))
                    continue;

                const auto* body = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

                if (body->body.otype != tap->position)
                    continue;

                const LV2_Atom *bpm = nullptr, *speed = nullptr, *frame = nullptr;
                lv2_atom_object_get (body, tap->bpm, &bpm, tap->speed, &speed, tap->frame, &frame, 0);
                seen = { frames, true, numberIn (*tap, bpm), numberIn (*tap, speed), numberIn (*tap, frame) };
            }
        }

        tap->runs.push_back (seen);
    }

    Library::get().plugin->run (handle, frames);
}

void activate (LV2_Handle handle)
{
    if (auto* tap = tapOf (handle); tap != nullptr && tap->runs.size() < tap->runs.capacity())
        tap->runs.push_back ({ 0, false, 0.0, 0.0, 0.0, true });

    if (auto* f = Library::get().plugin->activate)
        f (handle);
}

void deactivate (LV2_Handle handle)
{
    if (auto* f = Library::get().plugin->deactivate)
        f (handle);
}

void cleanup (LV2_Handle handle)
{
    if (auto* tap = tapOf (handle))
    {
        if (const auto* path = std::getenv ("VESMIRE_POSITION_LOG"))
        {
            if (auto* log = std::fopen (path, "a"))
            {
                for (size_t i = 0, run = 0; i < tap->runs.size(); ++i)
                {
                    const auto& r = tap->runs[i];

                    if (r.activation)
                    {
                        std::fprintf (log, "activate\n");
                        continue;
                    }

                    ++run;

                    if (r.position)
                        std::fprintf (log, "%zu %u %g %g %.0f\n", run, r.frames, r.bpm, r.speed, r.frame);
                    else
                        std::fprintf (log, "%zu %u -\n", run, r.frames);
                }

                std::fprintf (log, "end\n");
                std::fclose (log);
            }
        }

        taps.erase (std::find (taps.begin(), taps.end(), tap));
        delete tap;
    }

    Library::get().plugin->cleanup (handle);
}

const void* extensionData (const char* uri) { return Library::get().plugin->extension_data (uri); }
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        const auto* inner = Library::get().plugin;
        return LV2_Descriptor { inner != nullptr ? inner->URI : "", instantiate, connectPort, activate, run, deactivate, cleanup, extensionData };
    }();

    return index == 0 && Library::get().plugin != nullptr ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? Library::get().ui : nullptr;
}
