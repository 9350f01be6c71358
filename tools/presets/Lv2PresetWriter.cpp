#include "Lv2PresetWriter.h"
#include "Lv2Host.h"

#include <lv2/state/state.h>

#include <algorithm>
#include <stdexcept>

namespace vesmire::presets
{

namespace
{
constexpr uint32_t blockSize = 512;

/** What a preset stores of the ports: the parameters' values as the instance holds them. */
struct PortValues
{
    const Lv2Bundle& bundle;
    Lv2Instance& instance;
    const std::vector<std::string>& parameterSymbols;
    LV2_URID floatType;

    static const void* get (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& values = *static_cast<PortValues*> (self);
        const auto& symbols = values.parameterSymbols;
        const auto index = values.bundle.portIndex (symbol);

        if (! index.has_value() || std::find (symbols.begin(), symbols.end(), symbol) == symbols.end())
            return nullptr;

        *size = sizeof (float);
        *type = values.floatType;
        return &values.instance.control (*index);
    }
};

/** The parameters' ports: the control inputs after the framework's free-wheeling and
    enabled ports, which carry a designation. */
std::vector<std::string> parameterSymbolsOf (const Lv2Bundle& bundle)
{
    const auto& plugin = bundle.getPlugin();
    auto* designation = lilv_new_uri (&bundle.getWorld(), LV2_CORE__designation);
    std::vector<std::string> symbols;

    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (&plugin); ++i)
    {
        const auto& port = *lilv_plugin_get_port_by_index (&plugin, i);

        if (bundle.portIs (port, LV2_CORE__ControlPort) && bundle.portIs (port, LV2_CORE__InputPort))
        {
            auto* designated = lilv_port_get (&plugin, &port, designation);

            if (designated == nullptr)
                symbols.emplace_back (lilv_node_as_string (lilv_port_get_symbol (&plugin, &port)));

            lilv_node_free (designated);
        }
    }

    lilv_node_free (designation);
    return symbols;
}
} // namespace

std::string describeLv2Presets (const std::string& bundleFolder, const std::vector<Preset>& presets)
{
    Lv2Bundle bundle (bundleFolder, blockSize);
    const auto parameterSymbols = parameterSymbolsOf (bundle);
    const auto floatType = bundle.getUrids().find (LV2_ATOM__Float);

    // lilv writes each description without the prefixes it uses.
    std::string turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                         "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

    for (const auto& preset : presets)
    {
        Lv2Instance instance (bundle);

        for (const auto& [id, value] : preset.settings)
        {
            const auto port = bundle.portIndex (id);

            if (! port.has_value())
                throw std::runtime_error ("the LV2 bundle has no control port " + id);

            instance.control (*port) = static_cast<float> (value);
        }

        instance.run();
        PortValues values { bundle, instance, parameterSymbols, floatType };
        auto& urids = bundle.getUrids();
        auto* state = lilv_state_new_from_instance (&bundle.getPlugin(), instance.get(), &urids.map, nullptr, nullptr, nullptr, nullptr,
                                                    PortValues::get, &values, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, bundle.getFeatures());

        if (state == nullptr)
            throw std::runtime_error ("the LV2 bundle gave no state for " + preset.name);

        lilv_state_set_label (state, preset.name.c_str());
        const auto uri = bundle.getUri() + ":preset-" + preset.id;
        auto* text = lilv_state_to_string (&bundle.getWorld(), &urids.map, &urids.unmap, state, uri.c_str(), nullptr);
        turtle += text;
        turtle += "\n";
        lilv_free (text);
        lilv_state_free (state);
    }

    return turtle;
}

} // namespace vesmire::presets
