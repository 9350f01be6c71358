// The built bundle in the hands of a broken host, through the SDK's interfaces only:
// parameter values and typed texts that are no numbers, sample rates no audio runs
// at, and a saved state as deep and as large as a restore accepts, restored on a
// thread with a small stack.

#include "BuiltBundle.h"
#include "Vst3ParameterChanges.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"
#include "processor/StateDocumentLimits.h"
#include "processor/StateEnvelope.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

using namespace Steinberg;
using namespace vesmire::test;
namespace ParamIds = vesmire::test::Vst3ParameterIds;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int blockSize = 256;

IPtr<IPluginFactory> factory() { return owned (builtBundle().getFactory()); }

/** A stereo test signal, the same for every instance, rendered block by block. */
class Render
{
public:
    explicit Render (Vst3Plugin& pluginToRun)
        : plugin (pluginToRun)
    {
    }

    /** Processes the next block; changes, if any, arrive with it. */
    void block (Vst::IParameterChanges* changes = nullptr)
    {
        std::vector<float> left (blockSize), right (blockSize);

        for (int n = 0; n < blockSize; ++n)
        {
            const auto t = static_cast<double> (position + n);
            left[(size_t) n] = static_cast<float> (0.5 * std::sin (t * 0.031) + 0.2 * std::sin (t * 0.77));
            right[(size_t) n] = static_cast<float> (0.5 * std::sin (t * 0.023) + 0.2 * std::sin (t * 0.91));
        }

        std::vector<float*> channels { left.data(), right.data() };
        plugin.process (channels, blockSize, changes);
        output.insert (output.end(), left.begin(), left.end());
        output.insert (output.end(), right.begin(), right.end());
        position += blockSize;
    }

    void blocks (int count)
    {
        for (int b = 0; b < count; ++b)
            block();
    }

    bool allFinite() const
    {
        for (const auto sample : output)
            if (! std::isfinite (sample))
                return false;

        return true;
    }

    Vst3Plugin& plugin;
    std::vector<float> output;
    long position = 0;
};

IPtr<ParameterChanges> changeTo (Vst::ParamID id, double normalised)
{
    auto changes = owned (new ParameterChanges());
    int32 index = 0;
    changes->addParameterData (id, index)->addPoint (0, normalised, index);
    return changes;
}

std::u16string utf16 (const std::string& text) { return std::u16string (text.begin(), text.end()); }

/** Waits, letting the plug-in's messages run, until the condition holds or ten seconds pass. */
bool eventually (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 10000; waited += 20)
    {
        if (condition())
            return true;

        runHostMessages (20);
    }

    return condition();
}

enum class Delivery
{
    inProcess,        // a parameter change in process(), as automation arrives
    fromTheController // setParamNormalized on the controller, as a generic editor sends it
};

struct ParameterCase
{
    Vst::ParamID id;
    double finite; // a normalised value off the default
};

const ParameterCase parameterCases[] = {
    { ParamIds::modRate, 0.3 },
    { ParamIds::depth, 0.3 },
    { ParamIds::lowCut, 0.3 },
    { ParamIds::blend, 0.3 },
    { ParamIds::volume, 0.3 },
    { ParamIds::tempoScale, 0.3 },
    { ParamIds::lfoPhase, 0.3 },
    { ParamIds::antialiasFrequency, 0.3 },
    { ParamIds::crossoverLevel, 0.3 },
    { ParamIds::sine, 0.0 },
    { ParamIds::triangle, 1.0 },
};
} // namespace

TEST (BrokenHost, ParameterValuesThatAreNotNumbersLeaveTheLastFiniteValue)
{
    auto f = factory();

    for (const auto& c : parameterCases)
    {
        for (const auto bad : { notANumber, inf, -inf })
        {
            for (const auto delivery : { Delivery::inProcess, Delivery::fromTheController })
            {
                const auto label = "parameter " + std::to_string (c.id) + " = " + std::to_string (bad) + (delivery == Delivery::inProcess ? " in process()" : " from the controller");

                // Two instances alike but for the bad value, which one of them is sent. The
                // framework's controller clamps what a host sets into 0..1 before the plug-in
                // sees it, an infinity too: that arrives as the end of the range.
                const auto clampedByTheController = delivery == Delivery::fromTheController && std::isinf (bad);
                Vst3Plugin withBad (*f), kept (*f);
                Render fromBad (withBad), fromKept (kept);

                for (auto* plugin : { &withBad, &kept })
                {
                    plugin->controller->setParamNormalized (c.id, c.finite);
                    ASSERT_EQ (plugin->start (48000.0, blockSize), kResultOk);
                }

                fromBad.blocks (4);
                fromKept.blocks (4);

                if (delivery == Delivery::inProcess)
                {
                    fromBad.block (changeTo (c.id, bad));
                    fromKept.block();
                }
                else
                {
                    withBad.stop();
                    kept.stop();
                    withBad.controller->setParamNormalized (c.id, bad);

                    if (clampedByTheController)
                        kept.controller->setParamNormalized (c.id, bad > 0.0 ? 1.0 : 0.0);

                    ASSERT_EQ (withBad.start (48000.0, blockSize), kResultOk);
                    ASSERT_EQ (kept.start (48000.0, blockSize), kResultOk);
                }

                fromBad.blocks (16);
                fromKept.blocks (16);
                withBad.stop();
                kept.stop();

                EXPECT_TRUE (fromBad.allFinite()) << label;
                EXPECT_EQ (fromBad.output, fromKept.output) << label;

                // The parameter reports the value it kept, and so does the controller once
                // the plug-in has told it (the controller holds on to what it was sent).
                EXPECT_EQ (withBad.getState(), kept.getState()) << label;
                EXPECT_TRUE (eventually ([&]
                                         { return std::isfinite (withBad.getNormalised (c.id)); }))
                    << label;
                EXPECT_GE (withBad.getNormalised (c.id), 0.0) << label;
                EXPECT_LE (withBad.getNormalised (c.id), 1.0) << label;
                EXPECT_NEAR (withBad.getNormalised (c.id), kept.getNormalised (c.id), 0.01) << label;
            }
        }
    }
}

TEST (BrokenHost, TypedTextThatIsNoNumberLeavesTheValue)
{
    auto f = factory();
    Vst3Plugin plugin (*f);

    for (const auto id : ParamIds::all)
    {
        for (const auto* text : { "nan", "inf", "-inf", "", "abc", "1e999" })
        {
            const auto typed = utf16 (text);
            Vst::ParamValue value = -1.0;
            ASSERT_EQ (plugin.controller->getParamValueByString (id, const_cast<Vst::TChar*> (reinterpret_cast<const Vst::TChar*> (typed.c_str())), value), kResultOk);
            EXPECT_NEAR (value, plugin.getNormalised (id), 1e-6) << id << " \"" << text << "\"";
        }
    }

    // Numbers still count.
    const auto typed = utf16 ("1500");
    Vst::ParamValue value = -1.0;
    ASSERT_EQ (plugin.controller->getParamValueByString (ParamIds::depth, const_cast<Vst::TChar*> (reinterpret_cast<const Vst::TChar*> (typed.c_str())), value), kResultOk);
    EXPECT_NEAR (value, 0.5, 1e-6);
}

TEST (BrokenHost, UnsupportedSampleRatesGiveSilenceUntilARealRate)
{
    auto f = factory();
    Vst3Plugin fresh (*f);
    ASSERT_EQ (fresh.start (48000.0, blockSize), kResultOk);
    Render expected (fresh);
    expected.blocks (20);

    for (const auto rate : { 0.0, -1.0, -30.0, -44100.0, notANumber, inf, -inf, 1.0, 999.0, 1.0e6 + 1.0, 1.0e12, 4294967295.0 })
    {
        Vst3Plugin plugin (*f);
        plugin.start (rate, blockSize);
        Render atBadRate (plugin);
        atBadRate.blocks (8);

        for (const auto sample : atBadRate.output)
            ASSERT_EQ (sample, 0.0f) << rate;

        plugin.stop();
        ASSERT_EQ (plugin.start (48000.0, blockSize), kResultOk) << rate;
        Render atRealRate (plugin);
        atRealRate.blocks (20);
        EXPECT_EQ (atRealRate.output, expected.output) << rate;
    }
}

namespace
{
constexpr int maxDepth = StateDocumentLimits::maxDepth;
constexpr int maxElements = StateDocumentLimits::maxElements;
constexpr int maxAttributes = StateDocumentLimits::maxAttributesPerElement;
constexpr std::size_t maxBytes = StateDocumentLimits::maxBytes;

/** A state as deep and as large as the limits allow: the nesting at its deepest, every
    element there may be, and as many attributes as fit in the size allowed. */
std::string largestAllowedDocument (int depth)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>";
    text += "<PARAM id=\"depth\" value=\"1234\"/>";
    int elements = 2;

    for (int level = 2; level < depth; ++level, ++elements)
        text += "<n>";

    text += "<n/>";
    ++elements;

    for (int level = 2; level < depth; ++level)
        text += "</n>";

    const std::string closing = "</Parameters>";
    const auto attributes = [] (int count)
    {
        std::string list;

        for (int a = 0; a < count; ++a)
            list += " a" + std::to_string (a) + "=\"" + std::to_string (a % 10) + "\"";

        return list;
    };
    const auto full = "<e" + attributes (maxAttributes) + "/>";
    const std::string bare = "<e/>";

    for (; elements < maxElements; ++elements)
    {
        const auto roomLeft = maxBytes - text.size() - closing.size() - bare.size() * (size_t) (maxElements - elements);
        text += full.size() <= roomLeft ? full : bare;
    }

    return text + closing;
}

std::vector<char> envelope (const std::string& text)
{
    // The header, the text, and the zero byte after it.
    std::vector<char> blob ((size_t) StateEnvelope::headerSize + text.size() + 1, 0);

    for (int i = 0; i < 4; ++i)
    {
        blob[(size_t) i] = static_cast<char> ((StateEnvelope::magic >> (8 * i)) & 0xff);
        blob[(size_t) (4 + i)] = static_cast<char> ((text.size() >> (8 * i)) & 0xff);
    }

    std::copy (text.begin(), text.end(), blob.begin() + StateEnvelope::headerSize);
    return blob;
}

/** Runs work on a thread with the stack a host's thread may have. */
void onThreadWithStack (std::size_t bytes, std::function<void()> work)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    ASSERT_EQ (pthread_attr_setstacksize (&attributes, bytes), 0);
    pthread_t thread;
    ASSERT_EQ (pthread_create (
                   &thread, &attributes, [] (void* job) -> void*
                   {
        (*static_cast<std::function<void()>*> (job))();
        return nullptr; },
                   &work),
               0);
    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);
}
} // namespace

TEST (BrokenHost, LargestStateTheLimitsAllowRestoresOnASmallStack)
{
    auto f = factory();
    const auto largest = largestAllowedDocument (maxDepth);
    ASSERT_LE (largest.size(), maxBytes);

    for (const auto& [text, restores] : { std::pair { largest, true }, { largestAllowedDocument (maxDepth + 1), false } })
    {
        Vst3Plugin plugin (*f);
        const auto blob = envelope (text);
        tresult restored = kResultFalse;
        std::vector<char> savedAgain;

        // A Windows host's main thread has a 1 MiB stack; a quarter of that is plenty.
        onThreadWithStack (256 * 1024, [&]
                           {
            restored = plugin.setState (blob);
            savedAgain = plugin.getState(); });

        EXPECT_EQ (restored, kResultOk);
        const auto expected = restores ? 1234.0 / 3000.0 : 0.2;
        EXPECT_TRUE (eventually ([&]
                                 { return std::abs (plugin.getNormalised (ParamIds::depth) - expected) < 1e-6; }))
            << text.size() << " bytes: depth reads " << plugin.getNormalised (ParamIds::depth);
        EXPECT_FALSE (savedAgain.empty());
    }
}
