-- Creates a session with one stereo track (its inputs unplugged) holding Vesmire, checks
-- what Ardour shows at insert, sets the given values and saves.
-- Arguments: SESSION_DIR NAME FORMAT PLUGIN_ID [INDEX=VALUE]...
--   FORMAT is vst3 (values normalised 0 to 1) or lv2 (plain values, INDEX is the port);
--   default:INDEX=VALUE names a value Ardour must show at insert instead of setting it.
local dir, name, format, plugin_id = arg[1], arg[2], arg[3], arg[4]

dofile (os.getenv ("VESMIRE_ARDOUR_SCRIPTS") .. "/vesmire_session.lua")

local session, track = open_session (dir, name, true)
local kind = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local processor = insert_plugin (session, track, plugin_id, kind)
local function control (index) return plugin_control (processor, index) end

for i = 5, #arg do
    local check_only = arg[i]:sub (1, 8) == "default:"
    local index, value = arg[i]:match ("(%d+)=(.+)$")
    index, value = tonumber (index), tonumber (value)
    if check_only then
        local shown = control (index):get_value ()
        if not same_float (shown, value) then fail (string.format ("%s shows %g at insert, not %g", control (index):name (), shown, value)) end
    else
        control (index):set_value (value, PBD.GroupControlDisposition.NoGroup)
        if not same_float (control (index):get_value (), value) then fail (control (index):name () .. " did not take its value") end
    end
end

session:save_state ("", false, false, false, false, false)
close_session ()
print ("build_session: ok")
