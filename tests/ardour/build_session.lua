-- Creates a session with one stereo track (its inputs unplugged) holding Vesmire, checks
-- what Ardour shows at insert, sets the given values and saves.
-- Arguments: SESSION_DIR NAME FORMAT PLUGIN_ID [INDEX=VALUE]...
--   FORMAT is vst3 (values normalised 0 to 1) or lv2 (plain values, INDEX is the port);
--   default:INDEX=VALUE names a value Ardour must show at insert instead of setting it.
local dir, name, format, plugin_id = arg[1], arg[2], arg[3], arg[4]

local function fail (message)
    print ("FAIL: " .. message)
    io.stdout:flush ()
    os.exit (3)
end

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (dir, name, 48000)
if not session then fail ("cannot create the session") end

local track = session:new_audio_track (2, 2, nil, 1, "Chorus", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
track:input ():disconnect_all (nil)

local kind = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local processor = ARDOUR.LuaAPI.new_plugin (session, plugin_id, kind, "")
if processor:isnil () then fail ("Ardour cannot insert " .. plugin_id) end
track:add_processor_by_index (processor, 0, nil, true)

local controls = processor:to_automatable ()
local function control (index)
    local c = controls:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
    if c:isnil () then fail ("no control " .. index) end
    return c
end

-- Floats as the plug-in and Ardour keep them: compare at single precision.
local function same (a, b) return string.pack ("f", a) == string.pack ("f", b) end

for i = 5, #arg do
    local check_only = arg[i]:sub (1, 8) == "default:"
    local index, value = arg[i]:match ("(%d+)=(.+)$")
    index, value = tonumber (index), tonumber (value)
    if check_only then
        local shown = control (index):get_value ()
        if not same (shown, value) then fail (string.format ("%s shows %g at insert, not %g", control (index):name (), shown, value)) end
    else
        control (index):set_value (value, PBD.GroupControlDisposition.NoGroup)
        if not same (control (index):get_value (), value) then fail (control (index):name () .. " did not take its value") end
    end
end

session:save_state ("", false, false, false, false, false)
close_session ()
print ("build_session: ok")
