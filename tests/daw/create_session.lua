-- Builds the round-trip session: a stereo track with the plug-in first in its
-- chain, the fader at -6 dB and the compressor engaged, then saves it.
-- Arguments: session folder, session name, then index=value pairs (normalised).
local dir, name = arg[1], arg[2]
local settings = {}
for i = 3, #arg do
	local index, value = arg[i]:match("^(%d+)=([%d.]+)$")
	assert(index, "bad setting " .. arg[i])
	settings[#settings + 1] = { tonumber(index), tonumber(value) }
end

local session = create_session(dir, name, 48000)
assert(session, "cannot create a session in " .. dir)

local tracks = session:new_audio_track(2, 2, nil, 1, "Strip", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "no track")
local track = tracks:front()

local plugin = ARDOUR.LuaAPI.new_plugin(session, "KOV Audio Tessary Vedudod", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "the plug-in is not in the scanned cache")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the track refuses the plug-in")

for _, s in ipairs(settings) do
	assert(ARDOUR.LuaAPI.set_processor_param(plugin, s[1], s[2]), "cannot set parameter " .. s[1])
end

-- The superclock rate that positions in the session document are counted in.
print("superclock " .. Temporal.superclock_ticks_per_second())
session:save_state("", false, false, false, false, false)
close_session()
