#pragma once

#include "processor/ParameterIDs.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

/** Where things sit among the bundle's ports. The framework's wrapper owns ports 0 to 8
    (four audio ports, its two event sequences, latency, free-wheeling and enabled); the
    parameters follow as control ports in creation order. The build checks these numbers
    against the description the framework writes. */
namespace vesmire::lv2::PortLayout
{
inline constexpr std::uint32_t audioPorts = 4;
inline constexpr std::uint32_t sequenceIn = 4;
inline constexpr std::uint32_t sequenceOut = 5;
inline constexpr std::uint32_t latency = 6;
inline constexpr std::uint32_t enabled = 8;
inline constexpr std::uint32_t firstParameter = 9;
inline constexpr std::size_t parameterCount = std::size (ParameterIDs::all);
} // namespace vesmire::lv2::PortLayout
