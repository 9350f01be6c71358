#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vesmire::lv2
{

/** The block lengths and sample rate a host states when it makes an instance, and the
    features the framework's instance is made with.

    Hosts write these numbers in whatever width they hold them (Audacity passes 8-byte
    atom:Int values), while the framework reads only a 4-byte atom:Int and finds no block
    length in anything else. So each is read as the number it is and handed on as a copy
    in the framework's own form. The framework sizes a buffer by the longest block, which
    it never uses (the adapter runs the audio path itself, for runs of any length); it is
    always told that blocks are bounded, whether the host said so or not.
*/
class HostOptions
{
public:
    /** The framework makes one buffer of the length it is told; it is told no more than this. */
    static constexpr std::uint32_t longestFrameworkBlock = 1u << 20;

    /** Used where the host announces no longest block. */
    static constexpr std::uint32_t unannouncedBlockLength = 4096;

    /** Reads the host's features. Empty, with the reason told through the host's log
        (or on the standard error where it has none), when a block length or the sample
        rate is no number or out of range. */
    static std::unique_ptr<HostOptions> read (const LV2_Feature* const* hostFeatures, LV2_URID_Map& map);

    HostOptions (const HostOptions&) = delete;
    HostOptions& operator= (const HostOptions&) = delete;

    /** The host's features with these options in place of its own; null-terminated. */
    const LV2_Feature* const* frameworkFeatures() const noexcept { return features.data(); }

    /** How many bytes the host said an event port holds, or 0 where it said nothing usable. */
    std::uint32_t sequenceSize() const noexcept { return sequenceBytes; }

private:
    HostOptions() = default;

    std::int32_t minBlock = 0, maxBlock = 0, nominalBlock = 0;
    float sampleRate = 0.0f;
    std::uint32_t sequenceBytes = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
};

} // namespace vesmire::lv2
