/*
 * Stands between the host and the framework's window: each host callback turns its handle back
 * into the adapter and goes on to the window with the window's own handle. Opening the window
 * swaps the host's plug-in instance for the framework's in the feature list. Port events and idle
 * calls also end by writing parameter reports to the host. The count kept for each parameter
 * carries over between those calls. Cleanup ends both the window and the adapter, so the handle is
 * dead afterwards.
 */
#include "UiAdapter.h"

#include "InnerLibrary.h"
#include "PortAdapter.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <cstring>
#include <new>
#include <vector>

namespace vesmire::lv2
{

namespace
{
UiAdapter* adapterOf (LV2UI_Handle handle) { return static_cast<UiAdapter*> (handle); }

// The cast is unchecked, so Interface must be the struct that the URI stands for. Null means there
// is no window library, no extension function or no such extension.
template <typename Interface>
const Interface* innerExtension (const char* uri)
{
    const auto* ui = InnerLibrary::get().ui;
    return ui != nullptr && ui->extension_data != nullptr ? static_cast<const Interface*> (ui->extension_data (uri)) : nullptr;
}
} // namespace

UiAdapter::UiAdapter (LV2UI_Handle innerUi, const PortAdapter& instance, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController)
    : inner (innerUi)
    , plugin (instance)
    , write (writeFunction)
    , controller (hostController)
{
}

LV2UI_Handle UiAdapter::instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                                     LV2UI_Write_Function writeFunction, LV2UI_Controller hostController,
                                     LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    const auto* ui = InnerLibrary::get().ui;

    if (ui == nullptr || features == nullptr)
        return nullptr;

    // Opening the window allocates: where memory runs out, the host gets no window rather
    // than an exception through C.
    LV2UI_Handle innerUi = nullptr;

    try
    {
        // The host hands out our instance; the framework's window needs its own.
        const PortAdapter* instance = nullptr;
        // Copied by value because the host's features are const: only the copy's data pointer is
        // changed.
        std::vector<LV2_Feature> copies;

        for (auto* const* feature = features; *feature != nullptr; ++feature)
        {
            copies.push_back (**feature);

            if (std::strcmp ((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*feature)->data != nullptr)
            {
                instance = static_cast<const PortAdapter*> ((*feature)->data);
                copies.back().data = instance->innerInstance();
            }
        }

        if (instance == nullptr)
            return nullptr;

        std::vector<const LV2_Feature*> featureList;

        // Pointers are taken only once copies has stopped growing, since a push_back that
        // reallocates would leave earlier ones dangling.
        for (auto& feature : copies)
            featureList.push_back (&feature);

        // LV2 feature arrays end with a null pointer, not a count.
        featureList.push_back (nullptr);

        // The window gets the host's write function and controller directly, so its own writes do
        // not pass through the adapter.
        innerUi = ui->instantiate (ui, pluginUri, bundlePath, writeFunction, hostController, widget, featureList.data());

        if (innerUi == nullptr)
            return nullptr;

        return new UiAdapter (innerUi, *instance, writeFunction, hostController);
    }
    catch (...)
    {
        // Reached with a window only when allocating the adapter failed; nobody else holds its
        // handle then, so it is closed here.
        if (innerUi != nullptr)
            ui->cleanup (innerUi);

        return nullptr;
    }
}

void UiAdapter::cleanup (LV2UI_Handle handle)
{
    auto* adapter = adapterOf (handle);
    // The library's descriptor needs no null check: a handle exists only if instantiate found one.
    // The window goes first, as its handle is read from the adapter.
    InnerLibrary::get().ui->cleanup (adapter->inner);
    delete adapter;
}

void UiAdapter::portEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    auto* adapter = adapterOf (handle);

    if (auto* innerPortEvent = InnerLibrary::get().ui->port_event)
        innerPortEvent (adapter->inner, port, size, protocol, buffer);

    adapter->tellHost();
}

void UiAdapter::tellHost() noexcept
{
    for (std::size_t i = 0; i < PortLayout::parameterCount; ++i)
    {
        float value = 0.0f;

        // Index 0 goes to port 9, index 2 to port 11. Protocol 0 is LV2's plain float for a
        // control port.
        if (plugin.takeReport (i, reportsSeen[i], value))
            write (controller, PortLayout::firstParameter + static_cast<uint32_t> (i), sizeof (float), 0, &value);
    }
}

int UiAdapter::idle (LV2UI_Handle handle)
{
    auto* adapter = adapterOf (handle);
    const auto* innerIdle = innerExtension<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
    const auto result = innerIdle != nullptr ? innerIdle->idle (adapter->inner) : 0;
    // Comes after the window's idle, so that changes made there can go out in the same call.
    adapter->tellHost();
    return result;
}

int UiAdapter::resize (LV2UI_Feature_Handle handle, int width, int height)
{
    const auto* innerResize = innerExtension<LV2UI_Resize> (LV2_UI__resize);
    // Non-zero tells the host that the resize failed.
    return innerResize != nullptr ? innerResize->ui_resize (adapterOf (handle)->inner, width, height) : 1;
}

uint32_t UiAdapter::getOptions (LV2_Handle handle, LV2_Options_Option* options)
{
    const auto* innerOptions = innerExtension<LV2_Options_Interface> (LV2_OPTIONS__interface);
    return innerOptions != nullptr ? innerOptions->get (adapterOf (handle)->inner, options) : static_cast<uint32_t> (LV2_OPTIONS_ERR_UNKNOWN);
}

uint32_t UiAdapter::setOptions (LV2_Handle handle, const LV2_Options_Option* options)
{
    const auto* innerOptions = innerExtension<LV2_Options_Interface> (LV2_OPTIONS__interface);
    return innerOptions != nullptr ? innerOptions->set (adapterOf (handle)->inner, options) : static_cast<uint32_t> (LV2_OPTIONS_ERR_UNKNOWN);
}

const void* UiAdapter::extensionData (const char* uri)
{
    // Static, because the host keeps using the returned pointer after this call.
    static const LV2UI_Idle_Interface idleInterface { idle };
    static const LV2UI_Resize resizeInterface { nullptr, resize };
    static const LV2_Options_Interface optionsInterface { getOptions, setOptions };

    // Only what the framework's window offers, each passed on to it.
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0 && innerExtension<LV2UI_Idle_Interface> (uri) != nullptr)
        return &idleInterface;

    if (std::strcmp (uri, LV2_UI__resize) == 0 && innerExtension<LV2UI_Resize> (uri) != nullptr)
        return &resizeInterface;

    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0 && innerExtension<LV2_Options_Interface> (uri) != nullptr)
        return &optionsInterface;

    return nullptr;
}

} // namespace vesmire::lv2
