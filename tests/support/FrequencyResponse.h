#pragma once

#include <cmath>
#include <algorithm>
#include <complex>

namespace vesmire::test
{

/** Steady-state gain and phase of a per-sample process at one frequency, measured
    by driving it with a sine and correlating the settled output against the input. */
struct Response
{
    double gainDb;
    double phaseDegrees;
};

template <typename Process>
Response measureResponse (Process&& process, double frequency, double sampleRate)
{
    constexpr double pi = 3.141592653589793;
    const auto w = 2.0 * pi * frequency / sampleRate;
    const auto settle = static_cast<int> (sampleRate); // one second of lead-in
    const auto cycles = std::max (1.0, std::floor (frequency * 0.5));
    const auto measure = static_cast<int> (std::round (cycles * sampleRate / frequency));

    for (int n = 0; n < settle; ++n)
        process (std::sin (w * n));

    std::complex<double> acc;

    for (int n = settle; n < settle + measure; ++n)
    {
        const auto y = process (std::sin (w * n));
        acc += y * std::polar (1.0, -(w * n - pi / 2.0));
    }

    const auto h = acc * (2.0 / measure);
    return { 20.0 * std::log10 (std::abs (h)), std::arg (h) * 180.0 / pi };
}

} // namespace vesmire::test
