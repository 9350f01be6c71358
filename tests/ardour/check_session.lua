-- Loads a saved session, checks that Vesmire's controls show the values that were set,
-- and saves it again.
-- Arguments: SESSION_DIR NAME [INDEX=VALUE]...
local dir, name = arg[1], arg[2]

local function fail (message)
    print ("FAIL: " .. message)
    io.stdout:flush ()
    os.exit (3)
end

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = load_session (dir, name)
if not session then fail ("cannot load the session") end

local track = session:route_by_name ("Chorus")
if track:isnil () then fail ("the session lost its track") end
local processor = track:nth_plugin (0)
if processor:isnil () then fail ("the track lost its plug-in") end
local controls = processor:to_automatable ()

for i = 3, #arg do
    local index, value = arg[i]:match ("(%d+)=(.+)$")
    index, value = tonumber (index), tonumber (value)
    local c = controls:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
    if c:isnil () then fail ("no control " .. index) end
    if string.pack ("f", c:get_value ()) ~= string.pack ("f", value) then
        fail (string.format ("after reloading, %s shows %.9g, not %.9g", c:name (), c:get_value (), value))
    end
end

session:save_state ("", false, false, false, false, false)
close_session ()
print ("check_session: ok")
