#include "InnerLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace vesmire::lv2
{

namespace
{
// The framework names its library after the product; the build copies ours beside it.
constexpr const char* innerFileName = "libVesmire.so";

InnerLibrary load()
{
    InnerLibrary library;
    Dl_info self {};

    if (::dladdr (reinterpret_cast<void*> (&InnerLibrary::get), &self) == 0 || self.dli_fname == nullptr)
        return library;

    std::string path (self.dli_fname);
    path = path.substr (0, path.find_last_of ('/') + 1) + innerFileName;

    // Never closed: hosts may keep pointers into it for as long as the process lives.
    auto* handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        std::fprintf (stderr, "Vesmire: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return library;
    }

    if (auto* pluginEntry = reinterpret_cast<LV2_Descriptor_Function> (::dlsym (handle, "lv2_descriptor")))
        library.plugin = pluginEntry (0);

    if (auto* uiEntry = reinterpret_cast<LV2UI_DescriptorFunction> (::dlsym (handle, "lv2ui_descriptor")))
        library.ui = uiEntry (0);

    library.takeEntryPoints = reinterpret_cast<EntryPoints* (*)()> (::dlsym (handle, takeEntryPointsSymbol));

    return library;
}
} // namespace

const InnerLibrary& InnerLibrary::get()
{
    static const InnerLibrary library = load();
    return library;
}

} // namespace vesmire::lv2
