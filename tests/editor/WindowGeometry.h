#pragma once

// The window's size and the one spot the hosted-window tests click, at any scale a host asks for.

#include <cmath>
#include <string>
#include <utility>

namespace vesmire::test
{
constexpr int editorWidth = 450, editorHeight = 375;

// Three pixels inside Triangle's left edge, where Sine lies behind it: a click lands on
// Triangle only if the window maps the mouse exactly as it draws.
constexpr int triangleEdgeX = 228, triangleEdgeY = 360;

/** What a host expects the window to measure at a scale: rounded up, as the framework sizes it. */
inline std::pair<int, int> scaledSize (double scale)
{
    return { (int) std::ceil (editorWidth * scale - 1e-9), (int) std::ceil (editorHeight * scale - 1e-9) };
}

inline std::string percent (double scale) { return std::to_string ((int) std::lround (scale * 100.0)); }
} // namespace vesmire::test
