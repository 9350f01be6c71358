-- Checks how Ardour lists Vesmire after its plug-in scan.
-- Arguments: SCRATCH_SESSION_DIR VST3_ID LV2_URI (prints one line per format found)
local wanted = { [arg[2]] = "VST3", [arg[3]] = "LV2" }

AudioEngine:set_backend ("None (Dummy)", "", "")
-- Ardour lists plug-ins only with a session open.
create_session (arg[1], "scan", 48000)

for info in ARDOUR.LuaAPI.list_plugins ():iter () do
    local format = wanted[info.unique_id]
    if format then
        print (string.format ("%s|%s|%s|%s|%d|%d", format, info.name, info.creator, info.category,
                              info.n_inputs:n_audio (), info.n_outputs:n_audio ()))
    end
end
io.stdout:flush ()
close_session ()
