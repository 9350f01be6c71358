/*
 * Checks how the processor saves its state to a binary blob and what it accepts when restoring
 * one. The helpers build blobs by hand, from XML text through document() to envelope(), so a test
 * can spoil one layer and leave the others valid. The tests then restore the blob and compare
 * parameter values, and in places the whole tree, with what was there before or with the defaults.
 * A refused blob must leave everything as it was, while an accepted one may name a few parameters,
 * unknown ones or values out of range.
 */
#include "processor/StateEnvelope.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vesmire::test;

namespace
{
using Values = std::vector<float>;

// Values come in the order of ParameterIDs::all, so two results can be compared element by element
// and index 1 is depth.
Values valuesOf (VesmireAudioProcessor& processor)
{
    Values values;

    for (const auto* id : ParameterIDs::all)
        values.push_back (getParameter (processor, id));

    return values;
}

// Puts the processor away from its defaults, so that an unwanted reset shows as a change.
void moveEverything (VesmireAudioProcessor& processor)
{
    setParameters (processor, offDefaultValues);
}

juce::MemoryBlock save (VesmireAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (VesmireAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

/** An envelope around arbitrary text, with the length field free to lie. */
juce::MemoryBlock envelope (const std::string& text, juce::uint32 magic = StateEnvelope::magic, std::optional<juce::int32> lengthField = {})
{
    // The blob holds the magic number and the text length, four little-endian bytes each, then the
    // text and one zero byte. The length does not count the zero byte, so a truthful blob is nine
    // bytes longer than its text.
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt ((int) magic);
    out.writeInt (lengthField.value_or ((juce::int32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    // The stream may grow the block beyond what was written; flushing trims it to the real size
    // before it is returned.
    out.flush();
    return blob;
}

// A space, not a line break, follows the declaration, as in the processor's own saves.
std::string document (const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + body;
}

// The outermost element serves as the root, so the result goes into document() without another
// wrapper and is exactly depth levels deep.
std::string deeplyNested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<Parameters>";

    for (int i = 0; i < depth; ++i)
        text += "</Parameters>";

    return text;
}

// The attribute names are all different, and a valid depth entry follows, so accepting the
// document would show as a changed parameter.
std::string manyAttributes (int count)
{
    std::string text = "<Parameters";

    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";

    return text + "><PARAM id=\"depth\" value=\"5\"/></Parameters>";
}

// Shows changes that the parameter values alone would miss, such as an added unknown entry.
juce::String treeXml (VesmireAudioProcessor& processor)
{
    return processor.parameterTree.copyState().toXmlString();
}
} // namespace

TEST (StateRestore, RoundTripCarriesEveryValue)
{
    VesmireAudioProcessor source;
    moveEverything (source);

    VesmireAudioProcessor target;
    restore (target, save (source));
    EXPECT_EQ (valuesOf (target), valuesOf (source));
}

// The target starts off its defaults, so this passes only if the save names parameters that still
// hold their defaults.
TEST (StateRestore, FreshSaveRestoresDefaults)
{
    VesmireAudioProcessor source, target, fresh;
    moveEverything (target);
    restore (target, save (source));
    EXPECT_EQ (valuesOf (target), valuesOf (fresh));
}

TEST (StateRestore, BlobsThatFailAnyTestChangeNothing)
{
    const std::string goodXml = document ("<Parameters><PARAM id=\"depth\" value=\"5\"/></Parameters>");
    // Most cases spoil one thing around a valid depth entry, so a missed check would move depth to
    // 5. In the cut length of 45, the declaration and its space take 39 characters, which leaves
    // just "<Param" of the root tag.
    const struct
    {
        const char* what;
        juce::MemoryBlock blob;
    } cases[] = {
        { "empty", {} },
        { "exactly the envelope's header", juce::MemoryBlock (envelope ("").getData(), (size_t) StateEnvelope::headerSize) },
        { "wrong magic", envelope (goodXml, StateEnvelope::magic + 1) },
        { "magic in the wrong byte order", envelope (goodXml, 0x56433221) },
        { "zero length", envelope (goodXml, StateEnvelope::magic, 0) },
        { "negative length", envelope (goodXml, StateEnvelope::magic, -5) },
        { "text that is not XML", envelope ("this is not xml at all") },
        { "unterminated XML", envelope (document ("<Parameters><PARAM id=\"depth\" value=\"5\"/>")) },
        { "root named PARAM", envelope (document ("<PARAM id=\"depth\" value=\"5\"/>")) },
        { "root of another name", envelope (document ("<Settings><PARAM id=\"depth\" value=\"5\"/></Settings>")) },
        { "length cut into the root tag", envelope (goodXml, StateEnvelope::magic, 45) },
        { "nesting far deeper than any state", envelope (document (deeplyNested (20000))) },
        { "an element with thousands of attributes", envelope (document (manyAttributes (5000))) },
        { "bytes that are not UTF-8", envelope (document ("<Parameters><PARAM id=\"depth\"/\xff\xff\xff\xff\xff\xff><\x01/Parameters>")) },
        { "more text than any state", envelope (document ("<Parameters>" + std::string (2 << 20, ' ') + "</Parameters>")) },
        // The framework's parser never returns from these two.
        { "a processing instruction inside the root, then text", envelope (document ("<Parameters><?x?>b<PARAM id=\"depth\" value=\"5\"/></Parameters>")) },
        { "the same behind a stray quote", envelope (document ("<Parameters><P\" a<?x?>b<PARAM id=\"depth\" value=\"5\"/></Parameters>")) },
    };

    for (const auto& c : cases)
    {
        VesmireAudioProcessor processor;
        moveEverything (processor);
        const auto before = valuesOf (processor);
        const auto treeBefore = treeXml (processor);

        // The restore must turn the last two cases away before parsing; if they reached the
        // parser, this call would hang instead of failing.
        restore (processor, c.blob);

        EXPECT_EQ (valuesOf (processor), before) << c.what;
        EXPECT_EQ (treeXml (processor), treeBefore) << c.what;
    }
}

TEST (StateRestore, NestingLimitHoldsForWhatTheParserReads)
{
    // Closing tags hidden where the parser does not see markup must not buy extra depth,
    // and markup hidden there must not count against the limit either.
    const auto nested = [] (int depth, const std::string& inside = {}) {
        // The extra text goes inside the innermost element, so it starts depth levels below
        // wherever the result is placed.
        std::string open, close;

        for (int i = 0; i < depth; ++i)
        {
            open += "<a>";
            close += "</a>";
        }

        return open + inside + close;
    };
    // Forty closing tags are more than any case here opens, so a count that wrongly included them
    // would fall back to nothing and let the real nesting through.
    const auto hidden = [] (const std::string& before, const std::string& after) {
        std::string closers;

        for (int i = 0; i < 40; ++i)
            closers += "</a>";

        return before + closers + after;
    };
    const std::string depthEntry = "<PARAM id=\"depth\" value=\"5\"/>";
    // The root adds one level: nested (15) makes sixteen and passes, nested (16) makes seventeen
    // and fails. In the comment case the real depth is 1 + 2 + 30 = 33, whatever the hidden
    // closing tags suggest. In the reverse case it is 1 + 10 = 11, although counting the commented
    // tags would give 41.
    const struct
    {
        const char* what;
        std::string body;
        bool restores;
    } cases[] = {
        { "sixteen levels, the root counted", nested (15) + depthEntry, true },
        { "seventeen levels", nested (16) + depthEntry, false },
        { "closing tags in a comment", nested (2, hidden ("<!--", "-->") + nested (30)) + depthEntry, false },
        { "closing tags in a CDATA section", nested (2, hidden ("<![CDATA[", "]]>") + nested (30)) + depthEntry, false },
        { "closing tags in an attribute value", "<b x=\"" + hidden ("", "\">") + nested (30) + "</b>" + depthEntry, false },
        { "closing tags in single quotes", "<b x='" + hidden ("", "'>") + nested (30) + "</b>" + depthEntry, false },
        { "opening tags in a comment do not count", nested (10, "<!--" + nested (30) + "-->") + depthEntry, true },
        { "opening tags in CDATA do not count", nested (10, "<![CDATA[" + nested (30) + "]]>") + depthEntry, true },
        { "opening tags in a value do not count", "<b x=\"" + nested (30) + "\"/>" + depthEntry, true },
        { "an entity that could expand into elements", depthEntry + "&deep;", false },
    };

    for (const auto& c : cases)
    {
        VesmireAudioProcessor processor;
        restore (processor, envelope (document ("<Parameters>" + c.body + "</Parameters>")));
        // The probe entry sits directly under the root, so depth becomes 5 if the document is
        // accepted and stays at its default of 600 if not.
        EXPECT_EQ (getParameter (processor, "depth"), c.restores ? 5.0f : 600.0f) << c.what;
    }

    // A DOCTYPE's entities can expand into elements the text does not show: refused.
    VesmireAudioProcessor processor;
    restore (processor, envelope ("<?xml version=\"1.0\"?><!DOCTYPE Parameters [<!ENTITY e \"" + nested (20) + "\">]><Parameters>&e;" + depthEntry + "</Parameters>"));
    EXPECT_EQ (getParameter (processor, "depth"), 600.0f);
}

// A length that is too large is tolerated and the text is read as far as it goes, whereas zero,
// negative or too short lengths are refused above.
TEST (StateRestore, LengthFieldPastTheDataReadsToTheEnd)
{
    VesmireAudioProcessor processor;
    restore (processor, envelope (document ("<Parameters><PARAM id=\"depth\" value=\"1234\"/></Parameters>"), StateEnvelope::magic, 100000));
    EXPECT_EQ (getParameter (processor, "depth"), 1234.0f);
}

TEST (StateRestore, RootNameIgnoresLetterCase)
{
    for (const auto* root : { "parameters", "PARAMETERS", "pArAmEtErS" })
    {
        VesmireAudioProcessor processor;
        const std::string name (root);
        restore (processor, envelope (document ("<" + name + "><PARAM id=\"depth\" value=\"42\"/></" + name + ">")));
        EXPECT_EQ (getParameter (processor, "depth"), 42.0f) << root;
    }
}

TEST (StateRestore, PartialListMovesOnlyWhatItNames)
{
    VesmireAudioProcessor processor;
    moveEverything (processor);
    auto expected = valuesOf (processor);
    // Index 1 is depth; the other ten must keep their moved values, not return to defaults.
    expected[1] = 777.0f;

    restore (processor, envelope (document ("<Parameters><PARAM id=\"depth\" value=\"777\"/></Parameters>")));
    EXPECT_EQ (valuesOf (processor), expected);
}

TEST (StateRestore, ValuesAreSnappedClampedOrDefaulted)
{
    // Text that is not a number counts as zero and is then clamped, so abc gives depth 0 but
    // modRate 0.1, its lowest value. NaN also ends at 0 for depth, not at the default. Infinities
    // go to the nearer end of the range. An entry without a value attribute returns its parameter
    // to the default.
    const struct
    {
        const char* xmlValue;
        const char* id;
        float expected;
    } cases[] = {
        { "value=\"3.6\"", "tempoScale", 4.0f },
        { "value=\"9\"", "volume", 6.0f },
        { "value=\"-100\"", "volume", -6.0f },
        { "value=\"1.234567\"", "modRate", 1.23f },
        { "value=\"abc\"", "depth", 0.0f },
        { "value=\"abc\"", "modRate", 0.1f },
        { "value=\"nan\"", "volume", 0.0f },
        { "value=\"NaN\"", "depth", 0.0f },
        { "value=\"inf\"", "depth", 3000.0f },
        { "value=\"-inf\"", "volume", -6.0f },
        { "", "depth", 600.0f },
        { "", "triangle", 0.0f },
        { "value=\"1\"", "triangle", 1.0f },
    };

    for (const auto& c : cases)
    {
        VesmireAudioProcessor processor;
        // These two start off their defaults, so the entries without a value must visibly return
        // them to 600 and 0 rather than leave 100 and 1.
        setParameter (processor, "depth", 100.0f);
        setParameter (processor, "triangle", 1.0f);
        restore (processor, envelope (document (std::string ("<Parameters><PARAM id=\"") + c.id + "\" " + c.xmlValue + "/></Parameters>")));
        EXPECT_FLOAT_EQ (getParameter (processor, c.id), c.expected) << c.id << " " << c.xmlValue;
    }
}

TEST (StateRestore, StatesWithManyUnknownEntriesStillLoad)
{
    std::string body = "<Parameters>";

    // The quoted "a/>b" checks that a tag is not taken to end inside an attribute value. With the
    // root and the depth entry this makes 502 elements, which must stay within the limits.
    for (int i = 0; i < 500; ++i)
        body += "<PARAM id=\"later" + std::to_string (i) + "\" value=\"1\" unit=\"x\" note=\"a/>b\"/>";

    // Placed last, so depth moves only if the whole list before it was read.
    body += "<PARAM id=\"depth\" value=\"99\"/></Parameters>";

    VesmireAudioProcessor processor;
    restore (processor, envelope (document (body)));
    EXPECT_EQ (getParameter (processor, "depth"), 99.0f);
}

TEST (StateRestore, UnknownEntriesAreKeptAndSavedAgain)
{
    VesmireAudioProcessor processor;
    restore (processor, envelope (document ("<Parameters><PARAM id=\"future\" value=\"3\"/><PARAM id=\"depth\" value=\"10\"/></Parameters>")));
    EXPECT_EQ (getParameter (processor, "depth"), 10.0f);

    // Two separate saves supply the pointer and the size. They agree because nothing changes in
    // between, and both temporaries live until the call returns.
    const auto saved = juce::AudioProcessor::getXmlFromBinary (save (processor).getData(), (int) save (processor).getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_NE (saved->getChildByAttribute ("id", "future"), nullptr);
}

TEST (StateSave, WritesTheEnvelopeAroundOneLineOfXml)
{
    VesmireAudioProcessor processor;
    const auto blob = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    // Nine bytes are the two header fields and the closing zero; without more than that, the
    // offsets and subtractions below would be meaningless.
    ASSERT_GT (blob.getSize(), 9u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), StateEnvelope::magic);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    // The text starts after the eight header bytes and leaves out the closing zero.
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Nothing was moved, so parameters at their defaults must be written too, each with an
    // explicit value.
    EXPECT_EQ (xml->getNumChildElements(), 11);

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
    }
}

TEST (StateSave, EverySaveCarriesEveryValueAfterAPartialRestore)
{
    VesmireAudioProcessor processor;
    moveEverything (processor);
    restore (processor, envelope (document ("<Parameters><PARAM id=\"depth\" value=\"2222\"/></Parameters>")));
    // Taken after the partial restore, so it holds 2222 for depth and the moved values for the
    // rest. A save that wrote just the restored entry would leave the fresh processor at its
    // defaults elsewhere and fail the comparison.
    const auto expected = valuesOf (processor);
    const auto blob = save (processor);

    VesmireAudioProcessor fresh;
    restore (fresh, blob);
    EXPECT_EQ (valuesOf (fresh), expected);
}
