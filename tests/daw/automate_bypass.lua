-- Automates the plug-in's designated bypass on the track "Strip" of a saved
-- session: on at one time, off again at a later one, played back, and saves.
-- Arguments: session folder, session name, then the two times in seconds.
local dir, name = arg[1], arg[2]
local on, off = tonumber(arg[3]), tonumber(arg[4])
assert(on and off and on < off, "bad switch times")

local session = load_session(dir, name)
assert(session, "cannot load the session " .. name .. " in " .. dir)
local track = session:route_by_name("Strip")
assert(not track:isnil(), "no track Strip")
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "the track has no plug-in")
local insert = proc:to_insert()
local plugin = insert:plugin(0)

-- The scripting cannot ask which parameter is the designated bypass, but the
-- insert's own enable switch drives exactly that one when there is one: the
-- parameter that follows it is the control to automate.
local count = plugin:parameter_count()
local function control_of(i)
	return insert:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
end
-- A retry after a crash at the exit finds the automation of the attempt
-- before, and an automated bypass no longer follows the insert's switch.
for i = 0, count - 1 do
	local control = control_of(i)
	if not control:isnil() then
		control:set_automation_state(ARDOUR.AutoState.Off)
	end
end
local before = {}
for i = 0, count - 1 do
	before[i] = ARDOUR.LuaAPI.get_processor_param(proc, i, true)
end
insert:enable(false)
local followed = {}
for i = 0, count - 1 do
	if ARDOUR.LuaAPI.get_processor_param(proc, i, true) ~= before[i] then
		followed[#followed + 1] = i
	end
end
insert:enable(true)
assert(#followed == 1, "disabling the insert moved " .. #followed .. " parameters, not the one designated bypass")
local index = followed[1]
assert(ARDOUR.LuaAPI.get_processor_param(proc, index, true) == before[index], "enabling the insert again left the bypass engaged")
print(string.format("bypass parameter %d (%s)", index, plugin:parameter_label(index)))

local list, _, descriptor = ARDOUR.LuaAPI.plugin_automation(proc, index)
assert(not list:isnil(), "the bypass parameter has no automation list")
local control = control_of(index)
assert(not control:isnil(), "the bypass parameter has no automation control")

-- A toggle holds each value until the next point; no guard points, which
-- would add ramps of their own.
local rate = session:nominal_sample_rate()
local function at(seconds)
	return Temporal.timepos_t(math.floor(seconds * rate + 0.5))
end
list:clear_list()
list:add(at(0), descriptor.lower, false, false)
list:add(at(on), descriptor.upper, false, false)
list:add(at(off), descriptor.lower, false, false)
assert(list:size() == 3, "the automation holds " .. list:size() .. " points instead of 3")
control:set_automation_state(ARDOUR.AutoState.Play)

-- What the list plays just before and after each switch.
local heard = {}
for _, t in ipairs({ on - 0.001, on + 0.001, off - 0.001, off + 0.001 }) do
	heard[#heard + 1] = string.format("%.4f s: %g", t, list:eval(at(t)))
end
print("bypass automation: " .. table.concat(heard, ", "))
assert(list:eval(at(on - 0.001)) == descriptor.lower and list:eval(at(on + 0.001)) == descriptor.upper
	and list:eval(at(off + 0.001)) == descriptor.lower, "the automation does not switch at the times asked for")

session:save_state("", false, false, false, false, false)
close_session()
