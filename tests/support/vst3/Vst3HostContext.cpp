/*
 * Implements the host's side of the plug-in's messaging: typed attribute lists, messages that
 * carry one, and the application object that creates them. Attributes are copied in under text
 * keys and looked up again by the same type and key. Objects made here start with one reference,
 * which belongs to whoever asked for them, and are freed through release.
 */
#include "Vst3HostContext.h"

#include <cstring>

using namespace Steinberg;

namespace vesmire::test
{

// Encodes each 16-bit unit separately as one to three bytes, stopping at the terminator. Null text
// gives an empty string.
std::string toUtf8 (const Vst::TChar* text)
{
    std::string out;

    for (; text != nullptr && *text != 0; ++text)
    {
        const auto c = static_cast<char32_t> (*text);

        if (c < 0x80)
        {
            out += static_cast<char> (c);
        }
        else if (c < 0x800)
        {
            // U+00E9 takes this path: the top bits give 0xc3 and the low six give 0xa9.
            out += static_cast<char> (0xc0 | (c >> 6));
            out += static_cast<char> (0x80 | (c & 0x3f));
        }
        else
        {
            // U+20AC becomes 0xe2, 0x82, 0xac.
            out += static_cast<char> (0xe0 | (c >> 12));
            out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (c & 0x3f));
        }
    }

    return out;
}

namespace
{
template <typename Map, typename Value>
tresult copyStored (const Map& stored, Vst::IAttributeList::AttrID id, Value& value)
{
    const auto it = stored.find (id);

    // A missing key leaves the caller's value untouched.
    if (it == stored.end())
        return kResultFalse;

    value = it->second;
    return kResultOk;
}
} // namespace

std::string toUtf8 (const char8* text) { return text != nullptr ? std::string (text) : std::string(); }

tresult PLUGIN_API AttributeList::setInt (AttrID id, int64 value)
{
    ints[id] = value;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getInt (AttrID id, int64& value)
{
    return copyStored (ints, id, value);
}

tresult PLUGIN_API AttributeList::setFloat (AttrID id, double value)
{
    floats[id] = value;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getFloat (AttrID id, double& value)
{
    return copyStored (floats, id, value);
}

tresult PLUGIN_API AttributeList::setString (AttrID id, const Vst::TChar* string)
{
    std::u16string value;

    // Null text is stored as an empty string, so a later getString succeeds with just a
    // terminator.
    for (; string != nullptr && *string != 0; ++string)
        value += static_cast<char16_t> (*string);

    strings[id] = value;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    const auto it = strings.find (id);

    // A buffer too small for even the terminator is refused, since nothing valid could be written
    // to it.
    if (it == strings.end() || sizeInBytes < sizeof (Vst::TChar))
        return kResultFalse;

    // The size is in bytes, not characters: 256 bytes hold 128 units, leaving 127 for text. Longer
    // strings are cut to fit and still reported as success.
    const auto capacity = sizeInBytes / sizeof (Vst::TChar) - 1;
    const auto length = std::min<size_t> (capacity, it->second.size());

    for (size_t i = 0; i < length; ++i)
        string[i] = static_cast<Vst::TChar> (it->second[i]);

    string[length] = 0;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setBinary (AttrID id, const void* data, uint32 sizeInBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    binaries[id] = std::vector<char> (bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getBinary (AttrID id, const void*& data, uint32& sizeInBytes)
{
    const auto it = binaries.find (id);

    if (it == binaries.end())
        return kResultFalse;

    // Hands out the stored bytes without copying. The pointer holds until this key is set again or
    // the list is destroyed.
    data = it->second.data();
    sizeInBytes = static_cast<uint32> (it->second.size());
    return kResultOk;
}

Message::Message() : attributes (new AttributeList()) {}

// Gives up the message's own reference; a list that someone else has retained outlives the
// message.
Message::~Message() { attributes->release(); }

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const char text[] = "Vesmire test host";

    // The size includes the terminator, so 18 units are written, well within the 128 of a
    // String128.
    for (size_t i = 0; i < sizeof (text); ++i)
        name[i] = static_cast<Vst::TChar> (text[i]);

    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID cid, TUID wanted, void** obj)
{
    // Both the class and the requested interface must name a message. The new object's initial
    // reference passes to the caller, so none is added.
    if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (wanted, Vst::IMessage::iid))
    {
        *obj = static_cast<Vst::IMessage*> (new Message());
        return kResultOk;
    }

    if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (iid, Vst::IAttributeList::iid))
    {
        *obj = static_cast<Vst::IAttributeList*> (new AttributeList());
        return kResultOk;
    }

    *obj = nullptr;
    return kResultFalse;
}

} // namespace vesmire::test
