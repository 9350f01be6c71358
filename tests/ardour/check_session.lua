-- Loads a saved session, checks that Vesmire's controls show the values that were set,
-- and saves it again.
-- Arguments: SESSION_DIR NAME [INDEX=VALUE]...
local dir, name = arg[1], arg[2]

dofile (os.getenv ("VESMIRE_ARDOUR_SCRIPTS") .. "/vesmire_session.lua")

local session = open_session (dir, name, false)

local track = session:route_by_name ("Chorus")
if track:isnil () then fail ("the session lost its track") end
local processor = track:nth_plugin (0)
if processor:isnil () then fail ("the track lost its plug-in") end

for i = 3, #arg do
    local index, value = arg[i]:match ("(%d+)=(.+)$")
    index, value = tonumber (index), tonumber (value)
    local c = plugin_control (processor, index)
    if not same_float (c:get_value (), value) then
        fail (string.format ("after reloading, %s shows %.9g, not %.9g", c:name (), c:get_value (), value))
    end
end

session:save_state ("", false, false, false, false, false)
close_session ()
print ("check_session: ok")
