#include "X11HostWindow.h"

#include <algorithm>

#include <poll.h>

namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
namespace Linux
{
DEF_CLASS_IID (IRunLoop)
DEF_CLASS_IID (IEventHandler)
DEF_CLASS_IID (ITimerHandler)
} // namespace Linux
} // namespace Steinberg

namespace vesmire::test
{

Steinberg::tresult PLUGIN_API X11HostWindow::queryInterface (const Steinberg::TUID iid, void** obj)
{
    using namespace Steinberg;

    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPlugFrame::iid))
    {
        addRef();
        *obj = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }

    if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
    {
        addRef();
        *obj = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

Steinberg::tresult PLUGIN_API X11HostWindow::resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return Steinberg::kInvalidArgument;

    requests.push_back (*newSize);
    resize (newSize->getWidth(), newSize->getHeight());
    return view->onSize (newSize);
}

Steinberg::tresult PLUGIN_API X11HostWindow::registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return Steinberg::kInvalidArgument;

    descriptors.push_back ({ handler, fd });
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API X11HostWindow::unregisterEventHandler (Steinberg::Linux::IEventHandler* handler)
{
    descriptors.erase (std::remove_if (descriptors.begin(), descriptors.end(), [handler] (const auto& d) { return d.handler == handler; }),
                       descriptors.end());
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API X11HostWindow::registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return Steinberg::kInvalidArgument;

    const std::chrono::milliseconds interval { milliseconds };
    timers.push_back ({ handler, interval, std::chrono::steady_clock::now() + interval });
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API X11HostWindow::unregisterTimer (Steinberg::Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }), timers.end());
    return Steinberg::kResultOk;
}

void X11HostWindow::serveOnce (int waitMs)
{
    readOwnEvents();

    // Handlers may register or unregister others while they run: serve a copy.
    const auto ready = descriptors;
    std::vector<pollfd> fds;

    for (const auto& d : ready)
        fds.push_back ({ d.fd, POLLIN, 0 });

    if (poll (fds.data(), fds.size(), waitMs) > 0)
    {
        for (size_t i = 0; i < fds.size(); ++i)
        {
            const auto stillRegistered = std::any_of (descriptors.begin(), descriptors.end(), [&] (const auto& d) {
                return d.handler == ready[i].handler && d.fd == ready[i].fd;
            });

            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && stillRegistered)
                ready[i].handler->onFDIsSet (ready[i].fd);
        }
    }

    const auto now = std::chrono::steady_clock::now();

    for (const auto& timer : std::vector<Timer> (timers))
    {
        auto current = std::find_if (timers.begin(), timers.end(), [&] (const auto& t) { return t.handler == timer.handler; });

        if (current != timers.end() && current->due <= now)
        {
            current->due = now + current->interval;
            timer.handler->onTimer();
        }
    }
}

} // namespace vesmire::test
