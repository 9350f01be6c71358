// The built LV2 bundle loaded through lilv and spoken to as an LV2 host does: its
// parameter ports reach the plug-in, its state carries them, and its window tells the
// host about values the plug-in changed itself by writing the ports.

#include "tools/presets/Lv2Host.h"

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <map>
#include <string>

namespace
{
constexpr uint32_t blockSize = 256;

using vesmire::presets::Lv2Bundle;
using vesmire::presets::Lv2Instance;

/** The built bundle, loaded as an LV2 host loads it. */
class Lv2Host : public ::testing::Test
{
protected:
    uint32_t portIndex (const char* symbol) const { return bundle.portIndex (symbol).value_or (UINT32_MAX); }

    Lv2Bundle bundle { VESMIRE_BUILT_LV2, blockSize };
};
} // namespace

TEST_F (Lv2Host, PortsReachThePluginAndItsWindowWritesBackWhatAStateChanged)
{
    Lv2Instance first (bundle);
    first.control (portIndex ("depth")) = 1500.0f;
    first.control (portIndex ("blend")) = 70.0f;
    first.run();

    // The plug-in's own state, without the port values, restored into a fresh instance,
    // whose window then hands the values to the host.
    auto* state = lilv_state_new_from_instance (&bundle.getPlugin(), first.get(), &bundle.getUrids().map, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, bundle.getFeatures());
    ASSERT_NE (state, nullptr);

    Lv2Instance second (bundle);
    second.run();
    lilv_state_restore (state, second.get(), nullptr, nullptr, 0, bundle.getFeatures());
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
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (second.get()) };
    const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (parentWindow) };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* uiFeatures[] = { &bundle.getMapFeature(), &instanceAccess, &parent, &idleFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            (*static_cast<std::map<uint32_t, float>*> (controller))[port] = *static_cast<const float*> (buffer);
    };

    auto* window = ui->instantiate (ui, bundle.getUri().c_str(), VESMIRE_BUILT_LV2, write, &written, &widget, uiFeatures);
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
