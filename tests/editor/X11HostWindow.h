#pragma once

#include "Vst3HostContext.h"
#include "X11Window.h"

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <vector>

namespace vesmire::test
{

/** A top-level X window of the kind a Linux host gives a plug-in view, with the host's run
    loop: the plug-in's file descriptors and timers are served from the thread that calls
    pumpUntil, as IRunLoop asks. It is the view's frame too: a view's resize request resizes
    the window and is answered with onSize, and each request is recorded. */
class X11HostWindow : public X11Window, public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    using X11Window::X11Window;

    std::vector<Steinberg::ViewRect> requests;

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // FUnknown: both interfaces share one count; the test owns the window, so it is never deleted through it.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    struct Descriptor
    {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };

    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };

    void serveOnce (int waitMs) override;

    std::vector<Descriptor> descriptors;
    std::vector<Timer> timers;
    Steinberg::uint32 references = 1;
};

} // namespace vesmire::test
