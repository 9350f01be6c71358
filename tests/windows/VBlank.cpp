#include "VBlank.h"

#include <cstdio>

#include <dxgi.h>

namespace vesmire::test
{

namespace
{
std::string hex (HRESULT result)
{
    char text[16];
    std::snprintf (text, sizeof (text), "0x%08lX", static_cast<unsigned long> (result));
    return text;
}

template <typename Interface>
void release (Interface*& object)
{
    if (object != nullptr)
        object->Release();

    object = nullptr;
}
} // namespace

std::string whyNoVBlank()
{
    IDXGIFactory1* factory = nullptr;

    if (const auto result = CreateDXGIFactory1 (__uuidof (IDXGIFactory1), reinterpret_cast<void**> (&factory)); FAILED (result))
        return "CreateDXGIFactory1 failed with " + hex (result);

    std::string reason = "no display output";
    IDXGIAdapter1* adapter = nullptr;

    for (UINT a = 0; factory->EnumAdapters1 (a, &adapter) == S_OK; ++a)
    {
        IDXGIOutput* output = nullptr;

        for (UINT o = 0; adapter->EnumOutputs (o, &output) == S_OK; ++o)
        {
            const auto result = output->WaitForVBlank();
            release (output);

            if (result == S_OK)
            {
                release (adapter);
                release (factory);
                return {};
            }

            reason = "IDXGIOutput::WaitForVBlank answers " + hex (result);
        }

        release (adapter);
    }

    release (factory);
    return reason;
}

} // namespace vesmire::test
