#pragma once

#include "processor/AudioEntry.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace vesmire::lv2
{

/** The framework's own LV2 library, which sits next to ours in the bundle and does
    the real work; we wrap its descriptors. Loaded once, on first use, and kept. */
struct InnerLibrary
{
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;

    /** The entry points of the plug-in instance the calling thread has just made. */
    EntryPoints* (*takeEntryPoints)() = nullptr;

    /** The library, or one with null descriptors when it cannot be loaded. */
    static const InnerLibrary& get();
};

} // namespace vesmire::lv2
