// The entry points hosts look up in the bundle's binary.

#include "InnerLibrary.h"
#include "PortAdapter.h"
#include "UiAdapter.h"

using namespace vesmire::lv2;

// Hosts count index up from 0 until they get null, so only index 0 can give a descriptor.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Built on the first call and static, because the host keeps using the returned pointer after
    // this function ends.
    static const LV2_Descriptor descriptor = []
    {
        const auto* inner = InnerLibrary::get().plugin;
        // Without an inner plug-in the placeholder only avoids reading through null; the return
        // below then hands out nothing.
        return LV2_Descriptor { inner != nullptr ? inner->URI : "",
                                PortAdapter::instantiate,
                                PortAdapter::connectPort,
                                PortAdapter::activate,
                                PortAdapter::run,
                                PortAdapter::deactivate,
                                PortAdapter::cleanup,
                                PortAdapter::extensionData };
    }();

    return index == 0 && InnerLibrary::get().plugin != nullptr ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor = []
    {
        const auto* inner = InnerLibrary::get().ui;
        return LV2UI_Descriptor { inner != nullptr ? inner->URI : "",
                                  UiAdapter::instantiate,
                                  UiAdapter::cleanup,
                                  UiAdapter::portEvent,
                                  UiAdapter::extensionData };
    }();

    // Tests the inner UI separately from the plug-in, so a missing UI leaves lv2_descriptor's
    // answer as it was.
    return index == 0 && InnerLibrary::get().ui != nullptr ? &descriptor : nullptr;
}
