/*
 * Loads the shared library inside a VST3 bundle, runs its platform entry function and then looks
 * up the factory function; the destructor runs the matching exit function before unloading. Small
 * helpers wrap the Win32 and POSIX loader calls, so the class holds an untyped handle on either
 * platform. Each stage of the constructor depends on the one before it, and a failed one throws
 * with the bundle path in the message.
 */
#include "Vst3Module.h"

#include <stdexcept>

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

namespace vesmire::test
{

namespace
{
void* openLibrary (const std::string& path, std::string& error)
{
#if defined(_WIN32)
    const auto wide = std::wstring (path.begin(), path.end());
    auto* module = ::LoadLibraryW (wide.c_str());

    if (module == nullptr)
        error = "LoadLibrary failed with error " + std::to_string (::GetLastError());

    return reinterpret_cast<void*> (module);
#else
    // RTLD_NOW resolves undefined functions during the load, so a missing one fails here with a
    // dlerror text instead of at its first call. RTLD_LOCAL keeps the library's symbols out of the
    // lookup for libraries loaded later.
    auto* module = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
        error = ::dlerror();

    return module;
#endif
}

void* findSymbol (void* module, const char* name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*> (::GetProcAddress (reinterpret_cast<HMODULE> (module), name));
#else
    return ::dlsym (module, name);
#endif
}

void closeLibrary (void* module)
{
#if defined(_WIN32)
    ::FreeLibrary (reinterpret_cast<HMODULE> (module));
#else
    ::dlclose (module);
#endif
}

template <typename Fn>
Fn symbolAs (void* module, const char* name)
{
    return reinterpret_cast<Fn> (findSymbol (module, name));
}
} // namespace

std::string Vst3Module::libraryPathInBundle (const std::string& bundlePath)
{
#if defined(_WIN32)
    return bundlePath + "/Contents/x86_64-win/Vesmire.vst3";
#else
    return bundlePath + "/Contents/x86_64-linux/Vesmire.so";
#endif
}

Vst3Module::Vst3Module (const std::string& bundlePath)
{
    std::string error;
    handle = openLibrary (libraryPathInBundle (bundlePath), error);

    if (handle == nullptr)
        throw std::runtime_error ("cannot load " + bundlePath + ": " + error);

#if defined(_WIN32)
    if (auto init = symbolAs<bool (*)()> (handle, "InitDll"); init == nullptr || ! init())
        throw std::runtime_error ("InitDll failed in " + bundlePath);
#else
    // Unlike InitDll, this entry function receives the library handle. A missing function and one
    // that returns false are treated alike.
    if (auto entry = symbolAs<bool (*) (void*)> (handle, "ModuleEntry"); entry == nullptr || ! entry (handle))
        throw std::runtime_error ("ModuleEntry failed in " + bundlePath);
#endif

    getFactoryProc = symbolAs<GetFactoryProc> (handle, "GetPluginFactory");

    if (getFactoryProc == nullptr)
        throw std::runtime_error ("no GetPluginFactory in " + bundlePath);
}

Vst3Module::~Vst3Module()
{
#if defined(_WIN32)
    if (auto exit = symbolAs<bool (*)()> (handle, "ExitDll"))
        exit();
#else
    if (auto exit = symbolAs<bool (*)()> (handle, "ModuleExit"))
        exit();
#endif

    // Unloading comes last because the exit function's code lives in the library; factory pointers
    // taken from it must be gone by then too.
    closeLibrary (handle);
}

Steinberg::IPluginFactory* Vst3Module::getFactory() const { return getFactoryProc(); }

bool Vst3Module::exports (const char* symbol) const { return findSymbol (handle, symbol) != nullptr; }

} // namespace vesmire::test
