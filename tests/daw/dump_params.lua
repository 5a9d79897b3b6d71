-- Prints every parameter of the plug-in on the track "Strip" of a saved
-- session as "index<TAB>normalised value<TAB>name", as the plug-in's own state
-- brought them back. Arguments: session folder, session name.
local dir, name = arg[1], arg[2]
local session = load_session(dir, name)
assert(session, "cannot load the session " .. name .. " in " .. dir)

local track = session:route_by_name("Strip")
assert(not track:isnil(), "no track Strip")
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "the track has no plug-in")
local plugin = proc:to_insert():plugin(0)

for i = 0, plugin:parameter_count() - 1 do
	local control = plugin:nth_parameter(i, false)
	print(string.format("param\t%d\t%.6f\t%s", i, ARDOUR.LuaAPI.get_processor_param(proc, i, true),
		plugin:parameter_label(control)))
end

close_session()
