#pragma once

#include <string>

namespace vesmire::test
{

/** Why this system cannot wait for a display's vertical blank through DXGI, or an empty
    string if it can. The framework's Windows windows repaint only on that wait. */
std::string whyNoVBlank();

} // namespace vesmire::test
