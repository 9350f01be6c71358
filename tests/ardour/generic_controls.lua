-- Checks what Ardour's generic controls get from the LV2 version's description: Tempo Scale
-- as a list of the tempo menu's entries by name (Ardour shows a drop-down of them), Sine and
-- Triangle as switches.
-- Arguments: SESSION_DIR NAME LV2_URI TEMPO_PORT SINE_PORT TRIANGLE_PORT ENTRY...
--   ENTRY is the tempo menu's text for the values 1, 2, ... in turn.
local dir, name, lv2_uri = arg[1], arg[2], arg[3]
local tempo, sine, triangle = tonumber (arg[4]), tonumber (arg[5]), tonumber (arg[6])
local first_entry = 7

dofile (os.getenv ("VESMIRE_ARDOUR_SCRIPTS") .. "/vesmire_session.lua")

local session, track = open_session (dir, name, true)
local plugin = insert_plugin (session, track, lv2_uri, ARDOUR.PluginType.LV2):to_insert ():plugin (0)

local function descriptor (port)
    local _, values = plugin:get_parameter_descriptor (port, ARDOUR.ParameterDescriptor ())
    return values[2]
end

local menu = descriptor (tempo)
if not menu.enumeration then fail ("Ardour does not take Tempo Scale as a list of entries") end
local count = 0
for label, value in pairs (ARDOUR.LuaAPI.desc_scale_points (menu)) do
    count = count + 1
    local expected = arg[first_entry + math.floor (value) - 1]
    if label ~= expected then
        fail (string.format ("Ardour names Tempo Scale's value %g '%s', not '%s'", value, label, tostring (expected)))
    end
end
if count ~= #arg - first_entry + 1 then
    fail (string.format ("Ardour offers %d entries for Tempo Scale, not %d", count, #arg - first_entry + 1))
end

for _, port in ipairs ({ sine, triangle }) do
    if not descriptor (port).toggled then fail ("Ardour does not take port " .. port .. " as a switch") end
end

print (string.format ("generic-controls: Tempo Scale offered as its %d entries by name, \"%s\" to \"%s\"; Sine and Triangle as switches",
                      count, arg[first_entry], arg[#arg]))
io.stdout:flush ()
close_session ()
