#pragma once

#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

namespace vesmire::presets
{

/** The URI-to-number map an LV2 host gives its plug-ins, for the programs of ours that
    host the LV2 bundle. Numbers start at 1 (0 means none) and never change. */
class UridMap
{
public:
    UridMap() = default;
    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID find (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, static_cast<LV2_URID> (uris.size() + 1));

        if (added)
            uris.push_back (it->first.c_str());

        return it->second;
    }

    const char* name (LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1] : nullptr; }

    // The features hand these to the plug-in; they point back at this map.
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle handle, const char* uri)
                       { return static_cast<UridMap*> (handle)->find (uri); } };
    LV2_URID_Unmap unmap { this, [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
                           { return static_cast<UridMap*> (handle)->name (urid); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<const char*> uris;
};

} // namespace vesmire::presets
