// Loads the built bundle as a host does and checks what a host sees of it,
// speaking nothing but the SDK's interfaces.

#include "BuiltBundle.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"
#include "processor/StateEnvelope.h"

#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace Steinberg;
using namespace vesmire::test;
namespace ParamIds = vesmire::test::Vst3ParameterIds;

namespace
{
// Every test gets its own reference to the factory, released with the fixture. Tests create their
// plug-in instances from it as local variables, so those are gone before the fixture lets go.
class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override { factory = owned (builtBundle().getFactory()); }

    IPtr<IPluginFactory> factory;
};

// Class IDs as the four words of their text form; the bytes they are stored in
// follow the platform's convention (COM order on Windows).
const FUID componentId (0xABCDEF01, 0x9182FAEB, 0x4D616E75, 0x4C797336);
// Differs from componentId only in its second word, so a mix-up of the two classes shows up there.
const FUID controllerId (0xABCDEF01, 0x1234ABCD, 0x4D616E75, 0x4C797336);

// The text form is 32 hexadecimal digits, and the 33rd char holds the terminator. Going through
// FUID makes the text the same on every platform, whatever the byte order of the stored id.
std::string textOf (const TUID id)
{
    char text[33] {};
    FUID::fromTUID (id).toString (text);
    return text;
}

// What the controller must report for one parameter. A stepCount of 0 marks a continuous parameter
// and 1 a two-state switch; defaultText is what the controller must print for the default value.
struct ParameterRow
{
    const char* title;
    Vst::ParamID id;
    int32 stepCount;
    double defaultNormalised;
    const char* defaultText;
};

// Rows stand in the order of the controller's parameter indices, since the test reads row i for
// index i. Bypass must stay at index 11, where its flag is expected.
const ParameterRow parameterRows[] = {
    { "Mod Rate", ParamIds::modRate, 0, 0.5157, "0.80" },
    { "Depth", ParamIds::depth, 0, 0.2, "600" },
    { "Low Cut", ParamIds::lowCut, 0, 0.0, "20" },
    { "Blend", ParamIds::blend, 0, 0.5, "50.0" },
    { "Volume", ParamIds::volume, 0, 0.5, "0.00" },
    { "Tempo Scale", ParamIds::tempoScale, 0, 0.0, "1" },
    { "LFOPhase", ParamIds::lfoPhase, 0, 0.5, "90.0" },
    { "Antialias Frequency", ParamIds::antialiasFrequency, 0, 0.8933, "16000" },
    { "Crossover Level", ParamIds::crossoverLevel, 0, 0.2, "20" },
    { "Sine", ParamIds::sine, 1, 1.0, "On" },
    { "Triangle", ParamIds::triangle, 1, 0.0, "Off" },
    { "Bypass", ParamIds::bypass, 1, 0.0, "Off" },
};

// Asks the controller to format a normalised value, from 0 to 1, in the parameter's own range. The
// buffer starts zeroed, so a call that writes nothing gives an empty string and the comparison
// fails.
std::string textOf (Vst3Plugin& plugin, Vst::ParamID id, double normalised)
{
    Vst::String128 text {};
    plugin.controller->getParamStringByValue (id, normalised, text);
    return toUtf8 (text);
}
} // namespace

TEST_F (Vst3Host, FactoryRecordNamesTheVendor)
{
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Corvane");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

TEST_F (Vst3Host, RepeatedLookupsShareOneCountedFactory)
{
    auto* second = builtBundle().getFactory();
    // Compared by address: a second lookup must return the same object, not an equal one.
    EXPECT_EQ (second, factory.get());
    // The fixture holds one reference and this lookup added another.
    EXPECT_EQ (second->release(), 1u);
}

TEST_F (Vst3Host, ClassRecordsMatchFieldByField)
{
    ASSERT_EQ (factory->countClasses(), 2);

    // queryInterface adds a reference for the caller. owned takes over the one for
    // IPluginFactory2, which is used below; IPluginFactory3 is only checked for being there, so
    // its reference is given back at once.
    auto factory2 = IPtr<IPluginFactory2> {};
    IPluginFactory2* raw2 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&raw2)), kResultOk);
    factory2 = owned (raw2);

    IPluginFactory3* raw3 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&raw3)), kResultOk);
    raw3->release();

    // The order matters: entry 0 is the component and entry 1 the controller, matched by class
    // index in the loop below.
    const struct
    {
        const FUID& id;
        const char* text;
        const char* category;
    } expected[] = { { componentId, "ABCDEF019182FAEB4D616E754C797336", "Audio Module Class" },
                     { controllerId, "ABCDEF011234ABCD4D616E754C797336", "Component Controller Class" } };

    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_EQ (textOf (info.cid), expected[i].text) << i;
        EXPECT_TRUE (FUID::fromTUID (info.cid) == expected[i].id) << i;
#if defined(_WIN32)
        // In COM order the first word is stored with its four bytes reversed, and each half of the
        // second word with its two bytes reversed. So ABCDEF01 becomes 01EFCDAB and 9182FAEB
        // becomes 8291EBFA, while the last eight bytes stay as written.
        EXPECT_EQ (toHex (info.cid), i == 0 ? "01EFCDAB8291EBFA4D616E754C797336" : "01EFCDAB3412CDAB4D616E754C797336");
#endif
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF) << i;
        EXPECT_STREQ (info.category, expected[i].category) << i;
        EXPECT_STREQ (info.name, "Vesmire") << i;
        EXPECT_EQ (info.classFlags, 0u) << i;
        EXPECT_STREQ (info.subCategories, "Fx") << i;
        EXPECT_STREQ (info.vendor, "Corvane") << i;
        EXPECT_STREQ (info.version, "1.0.0") << i;
        EXPECT_STREQ (info.sdkVersion, "VST 3.6.13") << i;
    }
}

TEST_F (Vst3Host, InstanceOffersAudioBusesOnlyAnd32BitProcessing)
{
    Vst3Plugin plugin (*factory);

    TUID controllerClass;
    ASSERT_EQ (plugin.component->getControllerClassId (controllerClass), kResultOk);
    // A host finds the controller through this id, so it must equal the controller class the
    // factory lists.
    EXPECT_TRUE (FUID::fromTUID (controllerClass) == controllerId);

    EXPECT_EQ (plugin.component->getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (plugin.component->getBusCount (Vst::kEvent, Vst::kOutput), 0);
    ASSERT_EQ (plugin.component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    ASSERT_EQ (plugin.component->getBusCount (Vst::kAudio, Vst::kOutput), 1);

    Vst::BusInfo bus;
    ASSERT_EQ (plugin.component->getBusInfo (Vst::kAudio, Vst::kInput, 0, bus), kResultOk);
    EXPECT_EQ (toUtf8 (bus.name), "Input");
    EXPECT_EQ (bus.channelCount, 2);
    ASSERT_EQ (plugin.component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, bus), kResultOk);
    EXPECT_EQ (toUtf8 (bus.name), "Output");
    EXPECT_EQ (bus.channelCount, 2);

    EXPECT_EQ (plugin.processor->canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (plugin.processor->canProcessSampleSize (Vst::kSample64), kResultFalse);
    EXPECT_EQ (plugin.processor->getTailSamples(), 0u);
}

TEST_F (Vst3Host, BusArrangementsFollowTheLayoutRule)
{
    namespace Arr = Vst::SpeakerArr;
    // Only mono to mono and stereo to stereo are accepted. Mixed widths and an empty input are
    // refused, and so are matching layouts of three or more channels, which shows that equal sides
    // alone are not enough.
    const struct
    {
        Vst::SpeakerArrangement in, out;
        tresult expected;
    } cases[] = {
        { Arr::kStereo, Arr::kStereo, kResultTrue },
        { Arr::kMono, Arr::kMono, kResultTrue },
        { Arr::kMono, Arr::kStereo, kResultFalse },
        { Arr::kStereo, Arr::kMono, kResultFalse },
        { Arr::kEmpty, Arr::kStereo, kResultFalse },
        { Arr::k30Cine, Arr::k30Cine, kResultFalse },
        { Arr::k40Music, Arr::k40Music, kResultFalse },
        { Arr::k51, Arr::k51, kResultFalse },
    };

    Vst3Plugin plugin (*factory);

    for (const auto& c : cases)
    {
        // The call takes pointers to non-const arrangements, so each case is copied out of the
        // const table. One instance goes through all cases, so the refusals are tested after a
        // layout has already been accepted.
        auto in = c.in, out = c.out;
        EXPECT_EQ (plugin.processor->setBusArrangements (&in, 1, &out, 1), c.expected) << std::hex << c.in << " -> " << c.out;
    }
}

TEST_F (Vst3Host, ShowsTwelveParametersWithStableNumbers)
{
    Vst3Plugin plugin (*factory);
    ASSERT_EQ (plugin.controller->getParameterCount(), 12);

    for (int32 i = 0; i < 12; ++i)
    {
        const auto& row = parameterRows[i];
        Vst::ParameterInfo info;
        ASSERT_EQ (plugin.controller->getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (toUtf8 (info.title), row.title) << i;
        EXPECT_EQ (info.id, row.id) << row.title;
        EXPECT_EQ (info.stepCount, row.stepCount) << row.title;
        // The table gives defaults to four decimals, so the tolerance allows for that rounding.
        EXPECT_NEAR (info.defaultNormalizedValue, row.defaultNormalised, 1e-4) << row.title;
        EXPECT_EQ (toUtf8 (info.units), "") << row.title;
        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0) << row.title;
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, i == 11) << row.title;
        // Formats the default the controller itself reported, not the rounded one in the table, so
        // the text is checked against the exact value.
        EXPECT_EQ (textOf (plugin, row.id, info.defaultNormalizedValue), row.defaultText) << row.title;
    }
}

TEST_F (Vst3Host, HostValuesMapThroughRangeAndSnapping)
{
    Vst3Plugin plugin (*factory);
    EXPECT_EQ (textOf (plugin, ParamIds::modRate, 0.5), "0.72");
    // Tempo Scale runs from 1 to 14, so the middle of the range is 7.5, and the text shows it
    // snapped to the whole number 8.
    EXPECT_EQ (textOf (plugin, ParamIds::tempoScale, 0.5), "8");

    // Starts outside the normalised range, so a call that reports success without writing a value
    // still fails the check below.
    Vst::ParamValue value = -1.0;
    ASSERT_EQ (plugin.controller->getParamValueByString (ParamIds::depth, const_cast<Vst::TChar*> (STR16 ("1500")), value), kResultOk);
    // This is the way back from text to a normalised value. Depth shows 600 at 0.2, which puts
    // 1500 at 0.5.
    EXPECT_NEAR (value, 0.5, 1e-6);
}

TEST_F (Vst3Host, OneProgramListWithOneNamedProgram)
{
    Vst3Plugin plugin (*factory);
    Vst::IUnitInfo* rawUnits = nullptr;
    ASSERT_EQ (plugin.controller->queryInterface (Vst::IUnitInfo::iid, reinterpret_cast<void**> (&rawUnits)), kResultOk);
    // Takes over the reference that queryInterface added, so the unit interface is released at the
    // end of the test, before the plug-in declared above it.
    auto units = owned (rawUnits);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list;
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.id, 0x70727374);
    EXPECT_EQ (toUtf8 (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);

    Vst::String128 name {};
    // Program names are looked up by the list's id and a program index, so the id just read is
    // passed on, not the list index 0.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (toUtf8 (name), "Default");
}

TEST_F (Vst3Host, StateRoundTripsBetweenInstances)
{
    Vst3Plugin source (*factory);
    source.controller->setParamNormalized (ParamIds::depth, 0.25);   // depth 750
    source.controller->setParamNormalized (ParamIds::tempoScale, 1.0);  // tempoScale 14
    source.controller->setParamNormalized (ParamIds::sine, 0.0);     // sine off

    // Values set on the controller reach the processor as a host's automation would.
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    std::vector<float*> channels { left.data(), right.data() };
    // One block of 64 silent samples is enough here, as only the parameter values matter and not
    // the sound. The processor has to run before getState, or the saved state could miss the new
    // values.
    ASSERT_EQ (source.start (48000.0, 64), kResultOk);
    ASSERT_EQ (source.process (channels, 64), kResultOk);
    source.stop();

    const auto blob = source.getState();
    // Stops the test on a short blob, before the four bytes below are read from it.
    ASSERT_GT (blob.size(), 9u);
    // Puts the first four bytes together with the lowest first, whatever the byte order of the
    // machine. The casts to unsigned char matter where char is signed: a byte of 0x80 or more
    // would otherwise turn negative and set all the higher bits.
    const auto magic = static_cast<std::uint32_t> (static_cast<unsigned char> (blob[0]) | static_cast<unsigned char> (blob[1]) << 8
                                                   | static_cast<unsigned char> (blob[2]) << 16 | static_cast<unsigned char> (blob[3]) << 24);
    EXPECT_EQ (magic, StateEnvelope::magic);

    Vst3Plugin target (*factory);
    // The target has not been started, so a restore must work on an instance that has never
    // processed audio.
    ASSERT_EQ (target.setState (blob), kResultOk);
    EXPECT_NEAR (target.getNormalised (ParamIds::depth), 0.25, 1e-6);
    EXPECT_NEAR (target.getNormalised (ParamIds::tempoScale), 1.0, 1e-6);
    EXPECT_NEAR (target.getNormalised (ParamIds::sine), 0.0, 1e-6);
    // Mod Rate was never set, so it is compared with the source's own value: the restore must
    // carry untouched parameters as well as changed ones.
    EXPECT_NEAR (target.getNormalised (ParamIds::modRate), source.getNormalised (ParamIds::modRate), 1e-6);
}

TEST_F (Vst3Host, ProcessesAudioInPlace)
{
    Vst3Plugin plugin (*factory);
    ASSERT_EQ (plugin.start (48000.0, 512), kResultOk);

    std::vector<float> left (512), right (512);
    std::vector<float*> channels { left.data(), right.data() };
    double energy = 0.0;

    for (int block = 0; block < 20; ++block)
    {
        // The same buffers serve as input and output, so the sine is written afresh before each
        // block. Its phase counts samples over all blocks: block 1 begins at sample 512, where
        // block 0 left off, so there is no jump at the seam.
        for (int n = 0; n < 512; ++n)
            left[(size_t) n] = right[(size_t) n] = 0.5f * (float) std::sin (0.05 * (block * 512 + n));

        ASSERT_EQ (plugin.process (channels, 512), kResultOk);

        for (int n = 0; n < 512; ++n)
        {
            ASSERT_TRUE (std::isfinite (left[(size_t) n]) && std::isfinite (right[(size_t) n]));
            // Sums the squares of the left output only. Both channels get the same input, but the
            // right one is checked just for finite values.
            energy += left[(size_t) n] * left[(size_t) n];
        }
    }

    // Guards against silence, not against a wrong level. The input's squares average about 0.125
    // over 10240 samples, roughly 1280 in total, so a limit of 1 leaves plenty of room for what
    // the effect does to the signal.
    EXPECT_GT (energy, 1.0);
}
