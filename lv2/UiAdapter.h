#pragma once

#include "PortLayout.h"

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>

namespace vesmire::lv2
{

class PortAdapter;

/** The plug-in's window as hosts see it: the framework's window, given the framework's
    own instance, and a courier that tells the host about parameters the window (or a
    restored state) changed, by writing their ports. Without it the host would go on
    showing, and saving, the values it last set. */
class UiAdapter
{
public:
    static LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                                     LV2UI_Write_Function, LV2UI_Controller, LV2UI_Widget*, const LV2_Feature* const* features);
    static void cleanup (LV2UI_Handle);
    static void portEvent (LV2UI_Handle, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
    static const void* extensionData (const char* uri);

private:
    UiAdapter (LV2UI_Handle innerUi, const PortAdapter&, LV2UI_Write_Function, LV2UI_Controller);

    void tellHost() noexcept;

    static int idle (LV2UI_Handle);
    static int resize (LV2UI_Feature_Handle, int width, int height);
    static uint32_t getOptions (LV2_Handle, LV2_Options_Option*);
    static uint32_t setOptions (LV2_Handle, const LV2_Options_Option*);

    LV2UI_Handle inner;
    const PortAdapter& plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    std::array<std::uint32_t, PortLayout::parameterCount> reportsSeen {};
};

} // namespace vesmire::lv2
