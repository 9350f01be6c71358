#include "Lv2UiHost.h"

#include <lv2/instance-access/instance-access.h>
#include <suil/suil.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace vesmire::lv2test
{

namespace
{
/** A string lilv gives out and the caller frees. */
std::string taken (char* text)
{
    const std::unique_ptr<char, decltype (&lilv_free)> owned (text, lilv_free);
    return owned != nullptr ? std::string (owned.get()) : std::string();
}

struct FoundUi
{
    std::string uri, type, bundlePath, binaryPath;
};

/** The bundle's UI that embeds itself in an X window. */
FoundUi findX11Ui (presets::Lv2Bundle& bundle)
{
    auto& world = bundle.getWorld();
    const std::unique_ptr<LilvNode, decltype (&lilv_node_free)> x11 (lilv_new_uri (&world, LV2_UI__X11UI), lilv_node_free);
    const std::unique_ptr<LilvUIs, decltype (&lilv_uis_free)> uis (lilv_plugin_get_uis (&bundle.getPlugin()), lilv_uis_free);

    LILV_FOREACH (uis, i, uis.get())
    {
        const auto* ui = lilv_uis_get (uis.get(), i);

        if (lilv_ui_is_a (ui, x11.get()))
            return { lilv_node_as_uri (lilv_ui_get_uri (ui)), LV2_UI__X11UI,
                     taken (lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr)),
                     taken (lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr)) };
    }

    throw std::runtime_error ("the bundle has no X11 UI");
}
} // namespace

Lv2UiHost::Lv2UiHost (presets::Lv2Bundle& bundleToHost, presets::Lv2Instance& instance, std::optional<float> scaleFactor)
    : X11Window (450, 375)
    , bundle (bundleToHost)
    , plugin (instance)
{
    auto& urids = bundle.getUrids();

    if (scaleFactor.has_value())
    {
        scale = *scaleFactor;
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.find (LV2_UI__scaleFactor), sizeof (float), urids.find (LV2_ATOM__Float), &scale });
    }

    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    instanceAccess = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.get()) };
    parent = { LV2_UI__parent, reinterpret_cast<void*> (handle()) };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    resizer = { this, [] (LV2UI_Feature_Handle host, int width, int height) {
                   auto& self = *static_cast<Lv2UiHost*> (host);
                   self.requests.emplace_back (width, height);
                   self.resize (width, height);
                   return 0;
               } };
    resizeFeature = { LV2_UI__resize, &resizer };
    features = { &bundle.getMapFeature(), &instanceAccess, &parent, &optionsFeature, &resizeFeature, nullptr };

    const auto write = [] (SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
        if (protocol == 0 && size == sizeof (float))
            static_cast<Lv2UiHost*> (controller)->written[port] = *static_cast<const float*> (buffer);
    };
    const auto index = [] (SuilController controller, const char* symbol) {
        return static_cast<Lv2UiHost*> (controller)->bundle.portIndex (symbol).value_or (LV2UI_INVALID_PORT_INDEX);
    };

    const auto found = findX11Ui (bundle);
    suilHost = suil_host_new (write, index, nullptr, nullptr);
    ui = suil_instance_new (suilHost, this, LV2_UI__X11UI, bundle.getUri().c_str(), found.uri.c_str(), found.type.c_str(),
                            found.bundlePath.c_str(), found.binaryPath.c_str(), features.data());

    if (ui != nullptr)
        idle = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (ui, LV2_UI__idleInterface));
}

Lv2UiHost::~Lv2UiHost()
{
    if (ui != nullptr)
        suil_instance_free (ui);

    suil_host_free (suilHost);
}

bool Lv2UiHost::setScaleFactor (float newScale)
{
    const auto* interface = ui != nullptr ? static_cast<const LV2_Options_Interface*> (suil_instance_extension_data (ui, LV2_OPTIONS__interface))
                                          : nullptr;

    if (interface == nullptr)
        return false;

    scale = newScale;
    auto& urids = bundle.getUrids();
    const LV2_Options_Option change[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.find (LV2_UI__scaleFactor), sizeof (float), urids.find (LV2_ATOM__Float), &scale },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    return interface->set (suil_instance_get_handle (ui), change) == LV2_OPTIONS_SUCCESS;
}

void Lv2UiHost::serveOnce (int waitMs)
{
    readOwnEvents();

    // What the window changes reaches the host's ports through the plug-in's processing.
    plugin.run();

    // The UI does its own work (its X events, its timers) only inside the host's idle call.
    if (idle != nullptr)
        idle->idle (suil_instance_get_handle (ui));

    std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
}

} // namespace vesmire::lv2test
