/*
 * Checks the options a host passes and rebuilds them, together with the feature list, in the form
 * the framework is to see. Each block length or sample rate is read in the number width the host
 * used, tested against a table and stored in the result as one fixed type, and the option passed
 * on points at that stored copy. An unusable value among these logs an error and gives null
 * instead of a result. The rebuilt lists point into the result itself, so it must outlive their
 * use.
 */
#include "HostOptions.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/parameters/parameters.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace vesmire::lv2
{

namespace
{
// Gives null both for an absent feature and for one whose data is null, so callers can't tell
// these apart. A null array counts as empty.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

bool isWholeBlockLength (double value, double lowest)
{
    // NaN fails the comparisons and infinity the upper bound, so what passes converts to int32
    // without overflow: 512.0 passes, 512.5 fails on floor, 2147483648.0 on the limit.
    return value >= lowest && value <= std::numeric_limits<std::int32_t>::max() && std::floor (value) == value;
}

/** One option the framework relies on: how it must look, and where its copy lives. */
struct Wanted
{
    const char* uri;
    const char* expected;
    bool (*fits) (double);
    bool whole;
};

// The first three entries stand in the order of wholeCopies in read(), which shares their index;
// an entry that isn't whole must come after them. The FLT_MAX bound keeps the sample rate finite
// when it is narrowed to float.
const Wanted wantedOptions[] = {
    { LV2_BUF_SIZE__minBlockLength, "a whole number from 0 to 2147483647", [] (double v) { return isWholeBlockLength (v, 0.0); }, true },
    { LV2_BUF_SIZE__maxBlockLength, "a whole number from 1 to 2147483647", [] (double v) { return isWholeBlockLength (v, 1.0); }, true },
    { LV2_BUF_SIZE__nominalBlockLength, "a whole number from 1 to 2147483647", [] (double v) { return isWholeBlockLength (v, 1.0); }, true },
    { LV2_PARAMETERS__sampleRate, "a positive number of hertz", [] (double v) { return v > 0.0 && v <= FLT_MAX; }, false },
};

struct NumberTypes
{
    LV2_URID atomInt, atomLong, atomFloat, atomDouble;
};

/** The option's value as the number it is, in whichever width the host wrote it. */
std::optional<double> numberIn (const LV2_Options_Option& option, const NumberTypes& types)
{
    // The argument only picks the type; memcpy asks nothing of the alignment of the host's value.
    const auto read = [&option] (auto number)
    {
        std::memcpy (&number, option.value, sizeof (number));
        return static_cast<double> (number);
    };

    // The type only separates integers from floating point and the size picks the width, so an
    // option typed Int with eight bytes is read as 64 bits.
    if (option.type == types.atomInt || option.type == types.atomLong)
    {
        if (option.size == sizeof (std::int32_t))
            return read (std::int32_t {});

        if (option.size == sizeof (std::int64_t))
            return read (std::int64_t {});
    }
    else if (option.type == types.atomFloat || option.type == types.atomDouble)
    {
        if (option.size == sizeof (float))
            return read (float {});

        if (option.size == sizeof (double))
            return read (double {});
    }

    return {};
}

// Named by mapping the types a host may use, not by the host's unmap, which some hosts
// hand over broken.
const char* typeName (LV2_URID_Map& map, LV2_URID type)
{
    static const char* const atomTypes[] = { LV2_ATOM__Int, LV2_ATOM__Long, LV2_ATOM__Float, LV2_ATOM__Double, LV2_ATOM__Bool,
                                             LV2_ATOM__String, LV2_ATOM__Literal, LV2_ATOM__Path, LV2_ATOM__URI, LV2_ATOM__URID,
                                             LV2_ATOM__Vector, LV2_ATOM__Tuple, LV2_ATOM__Object, LV2_ATOM__Chunk };

    for (const auto* uri : atomTypes)
        if (map.map (map.handle, uri) == type)
            return uri;

    return "other than an atom type";
}
} // namespace

std::unique_ptr<HostOptions> HostOptions::read (const LV2_Feature* const* hostFeatures, LV2_URID_Map& map)
{
    LV2_Log_Logger logger {};
    lv2_log_logger_init (&logger, &map, static_cast<LV2_Log_Log*> (const_cast<void*> (findFeature (hostFeatures, LV2_LOG__log))));

    const auto urid = [&map] (const char* uri) { return map.map (map.handle, uri); };
    const NumberTypes types { urid (LV2_ATOM__Int), urid (LV2_ATOM__Long), urid (LV2_ATOM__Float), urid (LV2_ATOM__Double) };

    // On the heap from the start, because the options and features below keep addresses of its
    // members, which must still hold after the return.
    std::unique_ptr<HostOptions> result (new HostOptions());
    std::int32_t* const wholeCopies[] = { &result->minBlock, &result->maxBlock, &result->nominalBlock };
    const auto maxBlockKey = urid (LV2_BUF_SIZE__maxBlockLength);
    bool maxBlockAnnounced = false;

    const auto* hostOptions = static_cast<const LV2_Options_Option*> (findFeature (hostFeatures, LV2_OPTIONS__options));

    for (auto* option = hostOptions; option != nullptr && (option->key != 0 || option->value != nullptr); ++option)
    {
        // The framework stops looking at the first option without a value.
        if (option->value == nullptr)
            continue;

        // An option outside the table goes on as this plain copy, its value still in the host's
        // memory.
        auto copy = *option;

        // An unusable sequence size is passed over without failing the start, leaving
        // sequenceBytes as it was.
        if (option->key == urid (LV2_BUF_SIZE__sequenceSize))
            if (const auto number = numberIn (*option, types); number.has_value() && *number >= sizeof (LV2_Atom) && *number <= UINT32_MAX)
                result->sequenceBytes = static_cast<std::uint32_t> (*number);

        for (std::size_t i = 0; i < std::size (wantedOptions); ++i)
        {
            const auto& wanted = wantedOptions[i];

            if (option->key != urid (wanted.uri))
                continue;

            const auto number = numberIn (*option, types);

            if (! number.has_value())
            {
                lv2_log_error (&logger, "Vesmire: the host's option <%s> is no number (%u bytes, of type %s); it must be %s. The plug-in cannot start.\n",
                               wanted.uri, option->size, typeName (map, option->type), wanted.expected);
                return nullptr;
            }

            if (! wanted.fits (*number))
            {
                lv2_log_error (&logger, "Vesmire: the host's option <%s> is %.17g; it must be %s. The plug-in cannot start.\n",
                               wanted.uri, *number, wanted.expected);
                return nullptr;
            }

            if (wanted.whole)
            {
                *wholeCopies[i] = static_cast<std::int32_t> (*number);
                copy.size = sizeof (std::int32_t);
                copy.type = types.atomInt;
                // Points at the member, so if the host repeats an option, both entries show the
                // last value.
                copy.value = wholeCopies[i];
            }
            else
            {
                result->sampleRate = static_cast<float> (*number);
                copy.size = sizeof (float);
                copy.type = types.atomFloat;
                copy.value = &result->sampleRate;
            }

            maxBlockAnnounced = maxBlockAnnounced || option->key == maxBlockKey;
        }

        result->options.push_back (copy);
    }

    if (! maxBlockAnnounced)
    {
        result->maxBlock = static_cast<std::int32_t> (unannouncedBlockLength);
        result->options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof (std::int32_t), types.atomInt, &result->maxBlock });
    }

    // Reaches the entries already pushed, since they hold maxBlock's address, and covers the
    // announced and the assumed length alike.
    result->maxBlock = std::min (result->maxBlock, static_cast<std::int32_t> (longestFrameworkBlock));
    result->options.push_back ({});

    // data() is taken only once the closing empty entry is in, since a later push_back could move
    // the array.
    result->optionsFeature = { LV2_OPTIONS__options, result->options.data() };
    result->boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    // The host's own versions of these two are left out, so a lookup by URI finds only the
    // replacements added below.
    for (auto* const* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) != 0 && std::strcmp ((*feature)->URI, LV2_BUF_SIZE__boundedBlockLength) != 0)
            result->features.push_back (*feature);

    result->features.push_back (&result->optionsFeature);
    result->features.push_back (&result->boundedFeature);
    result->features.push_back (nullptr);
    return result;
}

} // namespace vesmire::lv2
