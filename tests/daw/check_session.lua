-- Reloads the round-trip session in a fresh process and checks that the
-- plug-in came back with the values it was saved with.
-- Arguments: session folder, session name, then index=value pairs (normalised).
local dir, name = arg[1], arg[2]
local session = load_session(dir, name)
assert(session, "cannot load the session " .. name .. " in " .. dir)

local failures = {}
local track = session:route_by_name("Strip")
local plugin = (not track:isnil()) and track:nth_plugin(0) or nil
if plugin == nil or plugin:isnil() then
	failures[#failures + 1] = "the track or its plug-in did not come back"
else
	print("plug-in: " .. plugin:display_name())
	for i = 3, #arg do
		local index, value = arg[i]:match("^(%d+)=([%d.]+)$")
		local got = ARDOUR.LuaAPI.get_processor_param(plugin, tonumber(index), true)
		print(string.format("parameter %s: %.6f (saved %s)", index, got, value))
		if math.abs(got - tonumber(value)) > 1e-4 then
			failures[#failures + 1] = string.format("parameter %s came back as %.6f, saved as %s", index, got, value)
		end
	end
end

local regions = track:isnil() and 0 or track:to_track():playlist():region_list():size()
if regions ~= 1 then
	failures[#failures + 1] = "the track holds " .. regions .. " regions instead of the signal"
end

close_session()
if #failures > 0 then
	error(table.concat(failures, "; "))
end
