#include "Lv2PresetWriter.h"
#include "UridMap.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace vesmire::presets
{

namespace
{
constexpr uint32_t blockSize = 512;
constexpr double sampleRate = 48000.0;

struct WorldDeleter
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};

struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};

using Node = std::unique_ptr<LilvNode, NodeDeleter>;

/** One instance with every port connected to a buffer of its own. */
class Instance
{
public:
    Instance (const LilvPlugin& plugin, LilvWorld& world, UridMap& uridMap, const LV2_Feature* const* features)
        : description (plugin)
    {
        instance = lilv_plugin_instantiate (&plugin, sampleRate, features);

        if (instance == nullptr)
            throw std::runtime_error ("the LV2 bundle does not instantiate");

        const Node audio (lilv_new_uri (&world, LV2_CORE__AudioPort));
        const Node control (lilv_new_uri (&world, LV2_CORE__ControlPort));
        const Node input (lilv_new_uri (&world, LV2_CORE__InputPort));
        const Node atomPort (lilv_new_uri (&world, LV2_ATOM__AtomPort));
        const auto count = lilv_plugin_get_num_ports (&plugin);
        std::vector<float> defaults (count);
        lilv_plugin_get_port_ranges_float (&plugin, nullptr, nullptr, defaults.data());
        buffers.resize (count);

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (&plugin, i);
            auto& buffer = buffers[i];

            if (lilv_port_is_a (&plugin, port, audio.get()))
            {
                buffer.resize (blockSize * sizeof (float));
            }
            else if (lilv_port_is_a (&plugin, port, control.get()))
            {
                buffer.resize (sizeof (float));
                const auto value = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                std::memcpy (buffer.data(), &value, sizeof (float));

                if (lilv_port_is_a (&plugin, port, input.get()))
                    controls.emplace (lilv_node_as_string (lilv_port_get_symbol (&plugin, port)), i);
            }
            else if (lilv_port_is_a (&plugin, port, atomPort.get()))
            {
                buffer.resize (65536);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                sequence->atom.type = uridMap.find (LV2_ATOM__Sequence);
                sequence->atom.size = lilv_port_is_a (&plugin, port, input.get()) ? sizeof (LV2_Atom_Sequence_Body)
                                                                                  : static_cast<uint32_t> (buffer.size() - sizeof (LV2_Atom));
            }

            lilv_instance_connect_port (instance, i, buffer.empty() ? nullptr : buffer.data());
        }
    }

    ~Instance()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    void set (const std::string& symbol, float value)
    {
        const auto it = controls.find (symbol);

        if (it == controls.end())
            throw std::runtime_error ("the LV2 bundle has no control port " + symbol);

        std::memcpy (buffers[it->second].data(), &value, sizeof (float));
    }

    void runOneBlock()
    {
        lilv_instance_activate (instance);
        lilv_instance_run (instance, blockSize);
    }

    /** The state as a preset holds it: the parameter ports' values and the plug-in's own state. */
    LilvState* capture (LilvWorld&, UridMap& uridMap, const LV2_Feature* const* features, const std::vector<std::string>& parameterSymbols)
    {
        portsToSave = &parameterSymbols;
        return lilv_state_new_from_instance (&description, instance, &uridMap.map, nullptr, nullptr, nullptr, nullptr,
                                             portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    }

private:
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& me = *static_cast<Instance*> (self);
        const auto it = me.controls.find (symbol);
        const auto saved = std::find (me.portsToSave->begin(), me.portsToSave->end(), symbol) != me.portsToSave->end();

        if (it == me.controls.end() || ! saved)
            return nullptr;

        *size = sizeof (float);
        *type = me.floatType;
        return me.buffers[it->second].data();
    }

    const LilvPlugin& description;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::map<std::string, uint32_t> controls;
    const std::vector<std::string>* portsToSave = nullptr;

public:
    LV2_URID floatType = 0;
};
} // namespace

std::string describeLv2Presets (const std::string& bundleFolder, const std::vector<Preset>& presets)
{
    std::unique_ptr<LilvWorld, WorldDeleter> world (lilv_world_new());
    auto folder = bundleFolder;

    if (folder.empty() || folder.back() != '/')
        folder += '/';

    const Node bundle (lilv_new_file_uri (world.get(), nullptr, folder.c_str()));
    lilv_world_load_bundle (world.get(), bundle.get());

    const auto* plugins = lilv_world_get_all_plugins (world.get());

    if (lilv_plugins_size (plugins) != 1)
        throw std::runtime_error ("no LV2 plug-in in " + bundleFolder);

    const auto* plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));
    const std::string pluginUri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));

    UridMap uridMap;
    int32_t maxBlock = blockSize;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, uridMap.find (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), uridMap.find (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature mapFeature { LV2_URID__map, &uridMap.map };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &uridMap.unmap };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* const features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // The parameters are the control inputs after the framework's free-wheeling and enabled ports.
    std::vector<std::string> parameterSymbols;
    const Node control (lilv_new_uri (world.get(), LV2_CORE__ControlPort));
    const Node input (lilv_new_uri (world.get(), LV2_CORE__InputPort));
    const Node designation (lilv_new_uri (world.get(), LV2_CORE__designation));

    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);

        if (lilv_port_is_a (plugin, port, control.get()) && lilv_port_is_a (plugin, port, input.get()))
        {
            auto* designated = lilv_port_get (plugin, port, designation.get());

            if (designated == nullptr)
                parameterSymbols.emplace_back (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));

            lilv_node_free (designated);
        }
    }

    // lilv writes each description without the prefixes it uses.
    std::string turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                         "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

    for (const auto& preset : presets)
    {
        Instance instance (*plugin, *world, uridMap, features);
        instance.floatType = uridMap.find (LV2_ATOM__Float);

        for (const auto& [id, value] : preset.settings)
            instance.set (id, static_cast<float> (value));

        instance.runOneBlock();
        auto* state = instance.capture (*world, uridMap, features, parameterSymbols);

        if (state == nullptr)
            throw std::runtime_error ("the LV2 bundle gave no state for " + preset.name);

        lilv_state_set_label (state, preset.name.c_str());
        const auto uri = pluginUri + ":preset-" + preset.id;
        auto* text = lilv_state_to_string (world.get(), &uridMap.map, &uridMap.unmap, state, uri.c_str(), nullptr);
        turtle += text;
        turtle += "\n";
        lilv_free (text);
        lilv_state_free (state);
    }

    return turtle;
}

} // namespace vesmire::presets
