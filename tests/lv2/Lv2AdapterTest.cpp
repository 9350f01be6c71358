// The built LV2 bundle loaded through lilv and spoken to as an LV2 host does: its
// parameter ports reach the plug-in, its state carries them, and its window tells the
// host about values the plug-in changed itself by writing the ports.

#include "tools/presets/UridMap.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 256;

using vesmire::presets::UridMap;

/** The built bundle in a lilv world of its own, with the features the plug-in needs. */
class Lv2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string folder = VESMIRE_BUILT_LV2;
        folder += "/";
        auto* bundle = lilv_new_file_uri (world.get(), nullptr, folder.c_str());
        lilv_world_load_bundle (world.get(), bundle);
        lilv_node_free (bundle);
        const auto* plugins = lilv_world_get_all_plugins (world.get());
        ASSERT_EQ (lilv_plugins_size (plugins), 1u);
        plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));
    }

    uint32_t portIndex (const char* symbol) const
    {
        auto* node = lilv_new_string (world.get(), symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        return port != nullptr ? lilv_port_get_index (plugin, port) : UINT32_MAX;
    }

    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world { lilv_world_new(), lilv_world_free };
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    int32_t maxBlock = blockSize;
    LV2_Options_Option options[2] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.find (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.find (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    LV2_Feature mapFeature { LV2_URID__map, &urids.map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
};

/** One instance with every port connected, its control ports at their defaults. */
class Instance
{
public:
    Instance (const LilvPlugin& description, LilvWorld& world, UridMap& urids, const LV2_Feature* const* features)
        : plugin (description)
    {
        instance = lilv_plugin_instantiate (&plugin, 48000.0, features);

        if (instance == nullptr)
            return;

        const auto count = lilv_plugin_get_num_ports (&plugin);
        std::vector<float> defaults (count);
        lilv_plugin_get_port_ranges_float (&plugin, nullptr, nullptr, defaults.data());
        auto* atomPort = lilv_new_uri (&world, LV2_ATOM__AtomPort);
        auto* input = lilv_new_uri (&world, LV2_CORE__InputPort);
        buffers.resize (count);

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (&plugin, i);
            auto& buffer = buffers[i];

            if (lilv_port_is_a (&plugin, port, atomPort))
            {
                buffer.assign (16384 / sizeof (float), 0.0f);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                sequence->atom.type = urids.find (LV2_ATOM__Sequence);
                sequence->atom.size = lilv_port_is_a (&plugin, port, input) ? sizeof (LV2_Atom_Sequence_Body) : 16384 - sizeof (LV2_Atom);
                outputSequence = lilv_port_is_a (&plugin, port, input) ? outputSequence : i;
            }
            else
            {
                buffer.assign (blockSize, std::isnan (defaults[i]) ? 0.0f : defaults[i]);
            }

            lilv_instance_connect_port (instance, i, buffer.data());
        }

        lilv_node_free (atomPort);
        lilv_node_free (input);
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    float& control (uint32_t port) { return buffers[port][0]; }

    void run()
    {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (buffers[outputSequence].data());
        out->atom.size = 16384 - sizeof (LV2_Atom);
        lilv_instance_run (instance, blockSize);
    }

    LilvInstance* instance = nullptr;

private:
    const LilvPlugin& plugin;
    std::vector<std::vector<float>> buffers;
    uint32_t outputSequence = 0;
};
} // namespace

TEST_F (Lv2Host, PortsReachThePluginAndItsWindowWritesBackWhatAStateChanged)
{
    Instance first (*plugin, *world, urids, features);
    ASSERT_NE (first.instance, nullptr);
    first.control (portIndex ("depth")) = 1500.0f;
    first.control (portIndex ("blend")) = 70.0f;
    first.run();

    // The plug-in's own state, without the port values, restored into a fresh instance,
    // whose window then hands the values to the host.
    auto* state = lilv_state_new_from_instance (plugin, first.instance, &urids.map, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    ASSERT_NE (state, nullptr);

    Instance second (*plugin, *world, urids, features);
    ASSERT_NE (second.instance, nullptr);
    second.run();
    lilv_state_restore (state, second.instance, nullptr, nullptr, 0, features);
    lilv_state_free (state);
    second.run();

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs an X display (scripts/run-tests.sh gives one)";
    const auto parentWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 500, 400, 0, 0, 0);
    XFlush (display);

    auto* library = dlopen ((std::string (VESMIRE_BUILT_LV2) + "/libVesmireLv2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto* ui = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) (0);
    ASSERT_NE (ui, nullptr);

    std::map<uint32_t, float> written;
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (second.instance) };
    const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (parentWindow) };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* uiFeatures[] = { &mapFeature, &instanceAccess, &parent, &idleFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            (*static_cast<std::map<uint32_t, float>*> (controller))[port] = *static_cast<const float*> (buffer);
    };

    auto* window = ui->instantiate (ui, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), VESMIRE_BUILT_LV2, write, &written, &widget, uiFeatures);
    ASSERT_NE (window, nullptr);
    EXPECT_NE (widget, nullptr);

    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);
    idle->idle (window);

    EXPECT_EQ (written[portIndex ("depth")], 1500.0f);
    EXPECT_EQ (written[portIndex ("blend")], 70.0f);
    EXPECT_EQ (written.count (portIndex ("modRate")), 0u) << "only what the plug-in changed is written";

    // A value the host sets itself is not handed back to it.
    written.clear();
    second.control (portIndex ("depth")) = 2000.0f;
    second.run();
    idle->idle (window);
    EXPECT_TRUE (written.empty());

    ui->cleanup (window);
    XDestroyWindow (display, parentWindow);
    XCloseDisplay (display);
}
