#pragma once

#include "X11Window.h"
#include "tools/presets/Lv2Host.h"

#include <lv2/ui/ui.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

struct SuilHostImpl;
struct SuilInstanceImpl;

namespace vesmire::lv2test
{

/** An LV2 host's window for a plug-in's own UI, as jalv and Ardour open one: lilv finds the
    bundle's X11 UI, suil loads it into a top-level X window of the host's, and while the host
    waits it calls the UI's idle function and runs the plug-in a block. The host offers the UI
    its display's scale through the options feature (ui:scaleFactor, an atom:Float) when it
    has one, and answers the UI's resize requests by resizing its window; both are recorded. */
class Lv2UiHost : public test::X11Window
{
public:
    Lv2UiHost (presets::Lv2Bundle& bundle, presets::Lv2Instance& instance, std::optional<float> scaleFactor);
    ~Lv2UiHost() override;

    /** True once the UI has been made; the window holds it. */
    bool isOpen() const { return ui != nullptr; }

    /** Tells the open UI a new scale through its options interface, as a host does when its
        display's scale changes; false if the UI offers no such interface or refuses. */
    bool setScaleFactor (float scale);

    /** The sizes the UI asked for through ui:resize, in order. */
    std::vector<std::pair<int, int>> requests;

    /** The last value the UI wrote to each port. */
    std::map<std::uint32_t, float> written;

private:
    void serveOnce (int waitMs) override;

    presets::Lv2Bundle& bundle;
    presets::Lv2Instance& plugin;
    float scale = 1.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature instanceAccess {}, parent {}, optionsFeature {}, resizeFeature {};
    LV2UI_Resize resizer {};
    std::vector<const LV2_Feature*> features;
    SuilHostImpl* suilHost = nullptr;
    SuilInstanceImpl* ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};

} // namespace vesmire::lv2test
