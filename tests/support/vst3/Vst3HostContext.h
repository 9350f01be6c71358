/*
 * Declares the small host objects a plug-in talks to in tests: messages with attributes, the
 * application that makes them and a handler that counts edit notifications. All share one
 * reference-counting base, which also answers interface queries. They delete themselves when the
 * last reference goes, so an object whose count may reach zero has to come from new.
 */
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace vesmire::test
{

std::string toUtf8 (const Steinberg::Vst::TChar* text);
std::string toUtf8 (const Steinberg::char8* text);

/** Reference counting shared by the small host objects below. */
template <typename Interface>
class RefCounted : public Interface
{
public:
    // Must be virtual, because release deletes through this base while members such as maps and
    // strings live in the derived class.
    virtual ~RefCounted() = default;

    Steinberg::uint32 PLUGIN_API addRef() override { return ++count; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        // The result is kept in a local because the member no longer exists after the deletion.
        // The atomic decrement lets exactly one caller see zero.
        const auto remaining = --count;

        if (remaining == 0)
            delete this;

        return remaining;
    }

    // Recognises just the base interface and the one this object implements; any other request
    // clears the caller's pointer and is refused.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (wanted, Steinberg::FUnknown::iid) || Steinberg::FUnknownPrivate::iidEqual (wanted, Interface::iid))
        {
            // The pointer handed out carries its own reference, which the caller must release.
            addRef();
            *obj = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

private:
    // Starts at one for the creator, so a new object needs no addRef before its first release.
    std::atomic<Steinberg::uint32> count { 1 };
};

// Keeps integers, floats, strings and binary data in separate maps, so one ID can hold a value of
// each type and reading it as another type finds nothing.
class AttributeList : public RefCounted<Steinberg::Vst::IAttributeList>
{
public:
    Steinberg::tresult PLUGIN_API setInt (AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult PLUGIN_API getInt (AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setFloat (AttrID id, double value) override;
    Steinberg::tresult PLUGIN_API getFloat (AttrID id, double& value) override;
    Steinberg::tresult PLUGIN_API setString (AttrID id, const Steinberg::Vst::TChar* string) override;
    Steinberg::tresult PLUGIN_API getString (AttrID id, Steinberg::Vst::TChar* string, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API setBinary (AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API getBinary (AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

private:
    // Keys are owned strings, so lookups compare text and the caller's ID pointer need not outlive
    // the call.
    std::map<std::string, Steinberg::int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::vector<char>> binaries;
};

class Message : public RefCounted<Steinberg::Vst::IMessage>
{
public:
    Message();
    ~Message() override;
    // The pointer refers to the message's own string and holds until the ID is next changed or the
    // message goes away.
    Steinberg::FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // Null becomes an empty ID, as a std::string can't be assigned from a null pointer.
    void PLUGIN_API setMessageID (Steinberg::FIDString newId) override { id = newId != nullptr ? newId : ""; }
    // Returns a borrowed pointer without adding a reference; a caller that keeps it beyond the
    // message must retain it.
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    std::string id;
    // Created with the message and never replaced; the message holds one reference to it until its
    // destructor.
    AttributeList* attributes;
};

/** The host object a plug-in is initialised with: a name and a maker of messages. */
class HostApplication : public RefCounted<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID wanted, void** obj) override;
};

/** Records what the controller tells the host about edits. */
class ComponentHandler : public RefCounted<Steinberg::Vst::IComponentHandler>
{
public:
    // Only the number of calls is kept; which parameter was edited, and to what value, is dropped
    // here and in the methods below.
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { ++begins; return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { ++edits; return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { ++ends; return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { ++restarts; return Steinberg::kResultOk; }

    // Atomic, so a test can read the totals while another thread is still reporting edits.
    std::atomic<int> begins { 0 }, edits { 0 }, ends { 0 }, restarts { 0 };
};

} // namespace vesmire::test
