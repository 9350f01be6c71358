#pragma once

#include "HostWindow.h"
#include "Vst3HostContext.h"

#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace vesmire::test
{

/** The host's side of an open view: a view asks it to resize, and it resizes its window's
    client area and tells the view its new size, as a Windows host does. Records each request. */
class PlugFrame : public RefCounted<Steinberg::IPlugFrame>
{
public:
    explicit PlugFrame (HostWindow& hostWindow) : window (hostWindow) {}

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    std::vector<Steinberg::ViewRect> requests;

private:
    HostWindow& window;
};

} // namespace vesmire::test
