// How hosts name what the built LV2 bundle describes, read through lilv as they read it.

#include "engine/TempoSync.h"
#include "tools/presets/Lv2Host.h"

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/units/units.h>

#include <map>
#include <string>

TEST (Lv2Description, DepthsUnitHasTheSymbolHostsShowBesideItsName)
{
    vesmire::presets::Lv2Bundle bundle (VESMIRE_BUILT_LV2, 256);
    auto& world = bundle.getWorld();
    auto* symbol = lilv_new_string (&world, "depth");
    auto* unitKey = lilv_new_uri (&world, LV2_UNITS__unit);
    const auto* depth = lilv_plugin_get_port_by_symbol (&bundle.getPlugin(), symbol);
    ASSERT_NE (depth, nullptr);

    // Audacity's generic window labels a control "Name(symbol)" with the unit's symbol as
    // lilv gives it, which lilv makes up from the unit's URI where it has none.
    auto* unit = lilv_port_get (&bundle.getPlugin(), depth, unitKey);
    ASSERT_NE (unit, nullptr);
    auto* unitSymbol = lilv_world_get_symbol (&world, unit);
    ASSERT_NE (unitSymbol, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_string (unitSymbol)), "us");

    lilv_node_free (unitSymbol);
    lilv_node_free (unit);
    lilv_node_free (unitKey);
    lilv_node_free (symbol);
}

TEST (Lv2Description, TempoScaleOffersTheMenuEntriesByNameAndTheShapesAsSwitches)
{
    vesmire::presets::Lv2Bundle bundle (VESMIRE_BUILT_LV2, 256);
    auto& world = bundle.getWorld();
    const auto& plugin = bundle.getPlugin();
    auto* enumeration = lilv_new_uri (&world, LV2_CORE__enumeration);
    auto* toggled = lilv_new_uri (&world, LV2_CORE__toggled);

    const auto port = [&] (const char* symbolText) {
        auto* symbol = lilv_new_string (&world, symbolText);
        const auto* found = lilv_plugin_get_port_by_symbol (&plugin, symbol);
        lilv_node_free (symbol);
        return found;
    };

    // Hosts offer an enumeration's values by their labels alone, as the window's menu does.
    const auto* tempoScale = port ("tempoScale");
    ASSERT_NE (tempoScale, nullptr);
    EXPECT_TRUE (lilv_port_has_property (&plugin, tempoScale, enumeration));

    std::map<int, std::string> expected { { 1, vesmire::rateKnobName } };
    for (int i = 0; i < (int) std::size (vesmire::noteValues); ++i)
        expected[vesmire::firstNoteValueScale + i] = vesmire::noteValues[i].name;

    std::map<int, std::string> labels;
    auto* points = lilv_port_get_scale_points (&plugin, tempoScale);
    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get (points, i);
        labels[(int) lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);
    EXPECT_EQ (labels, expected);

    for (const auto* shape : { "sine", "triangle" })
    {
        const auto* toggle = port (shape);
        ASSERT_NE (toggle, nullptr) << shape;
        EXPECT_TRUE (lilv_port_has_property (&plugin, toggle, toggled)) << shape;
    }

    lilv_node_free (toggled);
    lilv_node_free (enumeration);
}
