-- What the Ardour test scripts share: failing loudly, the session with the stereo track that
-- holds Vesmire, and Vesmire's controls by index. Loaded with dofile; the test names its
-- folder in VESMIRE_ARDOUR_SCRIPTS.

function fail (message)
    print ("FAIL: " .. message)
    io.stdout:flush ()
    os.exit (3)
end

-- A session on the Dummy backend; a new one gets one stereo track, "Chorus", its inputs
-- unplugged so the track hears only its own playlist.
function open_session (dir, name, new)
    AudioEngine:set_backend ("None (Dummy)", "", "")

    if not new then
        local session = load_session (dir, name)
        if not session then fail ("cannot load the session") end
        return session
    end

    local session = create_session (dir, name, 48000)
    if not session then fail ("cannot create the session") end
    local track = session:new_audio_track (2, 2, nil, 1, "Chorus", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
    track:input ():disconnect_all (nil)
    return session, track
end

function insert_plugin (session, track, id, kind)
    local processor = ARDOUR.LuaAPI.new_plugin (session, id, kind, "")
    if processor:isnil () then fail ("Ardour cannot insert " .. id) end
    track:add_processor_by_index (processor, 0, nil, true)
    return processor
end

function plugin_control (processor, index)
    local c = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
    if c:isnil () then fail ("no control " .. index) end
    return c
end

-- Floats as the plug-in and Ardour keep them: compare at single precision.
function same_float (a, b) return string.pack ("f", a) == string.pack ("f", b) end
