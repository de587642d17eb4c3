-- Runs under ardour7-lua, started by compare-in-ardour.sh:
--   ardour7-lua compare-in-ardour.lua WORK_DIR MATERIAL SECONDS ROUNDS [KALVOREN_LV2_URI]
-- Every measured bus takes the same material from one source bus, and Ardour's own per-plug-in
-- DSP timer is read after each timing. Each round is a fresh session that adds the buses in a
-- rotated order, since a plug-in's timing depends on which plug-ins ran just before it.

local workDir, materialPath, seconds, rounds, kalvorenLv2Uri = arg[1], arg[2], tonumber (arg[3]), tonumber (arg[4]), arg[5] or ""
local rate, period = 48000, 512
local audio = ARDOUR.DataType ("audio")

local function fail (message)
	io.stderr:write ("compare-in-ardour: " .. message .. "\n")
	os.exit (1)
end

if not (materialPath and seconds and rounds) then fail ("usage: WORK_DIR MATERIAL SECONDS ROUNDS [KALVOREN_LV2_URI]") end

local plugins = {
	{ label = "Kalvoren (VST2)", id = "1450339184", type = ARDOUR.PluginType.LXVST },
	{ label = "Kalvoren (LV2)", id = kalvorenLv2Uri, type = ARDOUR.PluginType.LV2 },
	{ label = "ZamCompX2 (LV2)", id = "urn:zamaudio:ZamCompX2", type = ARDOUR.PluginType.LV2 },
	{ label = "a-comp stereo (LV2)", id = "urn:ardour:a-comp#stereo", type = ARDOUR.PluginType.LV2 },
}
local kalvorenVst2, zamCompX2, aComp = plugins[1], plugins[3], plugins[4]
if kalvorenLv2Uri == "" then table.remove (plugins, 2) end

-- Raw 32-bit float, four interleaved channels: the stereo programme, then the stereo side-chain source.
local file = io.open (materialPath, "rb")
if not file then fail ("cannot read " .. materialPath) end
local material = file:read ("a")
file:close ()
local materialFrames = #material // 16
if materialFrames < period then fail (materialPath .. " is too short") end

-- One process thread: the buses then run one after another and never compete for a core.
ARDOUR.config ():set_processor_usage (1)
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if backend:isnil () then fail ("Ardour has no Dummy audio backend") end
backend:set_buffer_size (period)

local function openSession (dir)
	if not create_session (dir, "bench", rate) then fail ("cannot create a session in " .. dir) end
	if Session:get_block_size () ~= period then AudioEngine:set_buffer_size (period) end
	if Session:nominal_sample_rate () ~= rate or Session:get_block_size () ~= period then
		fail (string.format ("the engine runs at %d Hz in %d-frame periods, not %d Hz in %d",
			Session:nominal_sample_rate (), Session:get_block_size (), rate, period))
	end
end

local function newBus (name, channels)
	local list = Session:new_audio_route (channels, channels, nil, 1, name, ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order)
	if list:size () ~= 1 then fail ("cannot add bus " .. name) end
	local bus = list:front ()
	bus:input ():disconnect_all (nil)
	return bus
end

-- The material into the player's shared memory, laid out as material-player.lua reads it.
local function loadMaterial (shm)
	local frames = materialFrames
	shm:allocate (1 + 4 * frames)
	shm:to_int (0):array ()[1] = frames
	local samples = shm:to_float (1):array ()
	for frame = 1, frames do
		local a, b, c, d = string.unpack ("<ffff", material, 16 * frame - 15)
		samples[frame], samples[frames + frame], samples[2 * frames + frame], samples[3 * frames + frame] = a, b, c, d
	end
end

-- Nobody listens to the source bus: it only feeds the measured buses.
local function newSource ()
	local source = newBus ("Material", 4)
	source:output ():disconnect_all (nil)
	local player = ARDOUR.LuaAPI.new_luaproc (Session, "Kalvoren Bench Material")
	if player:isnil () then fail ("cannot load the material player") end
	loadMaterial (player:to_plugininsert ():plugin (0):to_luaproc ():shmem ())
	if source:add_processor_by_index (player, 0, nil, true) ~= 0 then fail ("cannot insert the material player") end
	return source
end

local function connectFromSource (source, channel, port)
	if Session:engine ():connect (source:output ():audio (channel - 1):name (), port:name ()) ~= 0 then
		fail ("cannot connect " .. port:name ())
	end
end

-- The side chain gets the plug-in's pins after the first two.
local function feedSideChain (source, bus, proc, label)
	local insert = proc:to_plugininsert ()
	local pins = insert:natural_input_streams ():n_audio () - 2
	if pins <= 0 then return end
	bus:add_sidechain (proc)
	local sideChain = insert:sidechain_input ()
	while sideChain:n_ports ():n_audio () < pins do sideChain:add_port ("", nil, audio) end
	for c = 0, pins - 1 do connectFromSource (source, 3 + c, sideChain:audio (c)) end
	-- Ardour maps the side-chain pins an LV2 plug-in declares by itself; to it a VST2 plug-in's
	-- extra inputs are plain inputs, so map them by hand.
	local map = insert:input_map (0)
	for pin = 2, 1 + pins do map:set (audio, pin, pin) end
	insert:set_input_map (0, map)
	for pin = 2, 1 + pins do
		if insert:input_map (0):get (audio, pin, false) ~= pin then fail ("cannot map the side chain of " .. label) end
	end
	print (string.format ("%s: side chain fed (%d channel%s)", label, pins, pins > 1 and "s" or ""))
end

local function insertPlugin (source, plugin)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin.id, plugin.type, "")
	if proc:isnil () then fail ("Ardour cannot load " .. plugin.label .. " (" .. plugin.id .. ")") end
	local bus = newBus (plugin.label, 2)
	if bus:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("cannot insert " .. plugin.label) end
	connectFromSource (source, 1, bus:input ():audio (0))
	connectFromSource (source, 2, bus:input ():audio (1))
	feedSideChain (source, bus, proc, plugin.label)
	plugin.bus = bus
	return proc:to_plugininsert ()
end

local function setParameter (insert, name, value)
	local plugin = insert:plugin (0)
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_label (i) == name and ARDOUR.LuaAPI.set_processor_param (insert, i, value) then return end
	end
	fail ("cannot set " .. name)
end

local function meanMicroseconds (plugin)
	local ok, stats = plugin.insert:get_stats (0, 0, 0, 0)
	if not ok then fail ("Ardour has no timing for " .. plugin.label) end
	return stats[3]
end

local function printTable (title, means)
	print ("\n" .. title)
	print (string.format ("%-22s %13s %13s %12s %9s", "plug-in", "µs per cycle", "ns per frame", "÷ ZamCompX2", "÷ a-comp"))
	for _, plugin in ipairs (plugins) do
		local mean = means[plugin]
		print (string.format ("%-22s %12.2f %13.2f %12.2f %9.2f", plugin.label, mean, mean * 1000 / period, mean / means[zamCompX2], mean / means[aComp]))
	end
end

local phases = { "default settings", "Kalvoren (VST2) at Amount 50 %, Side Chain 50 %" }
local totals = { {}, {} }

local function timePhase (round, phase)
	for _, plugin in ipairs (plugins) do plugin.insert:clear_stats () end
	local xruns = Session:get_xrun_count ()
	sleep (seconds)
	local means = {}
	for _, plugin in ipairs (plugins) do
		means[plugin] = meanMicroseconds (plugin)
		totals[phase][plugin] = (totals[phase][plugin] or 0) + means[plugin]
	end
	printTable (string.format ("Round %d, %s (%d s, %d xruns)", round, phases[phase], seconds, Session:get_xrun_count () - xruns), means)
end

print (string.format ("Mean DSP time per %d-frame cycle at %d Hz, as Ardour's per-plug-in timer reports it.", period, rate))
for round = 1, rounds do
	openSession (workDir .. "/round-" .. round)
	local source = newSource ()
	local order = {}
	for i = 0, #plugins - 1 do order[#order + 1] = plugins[(round - 1 + i) % #plugins + 1] end
	local labels = {}
	for _, plugin in ipairs (order) do labels[#labels + 1] = plugin.label end
	print ("\nRound " .. round .. ", buses added in this order: " .. table.concat (labels, ", "))
	for _, plugin in ipairs (order) do plugin.insert = insertPlugin (source, plugin) end
	-- Let instantiation and the first cycles pass before timing.
	sleep (2)
	-- Silence would time a different code path, so make sure the material comes through.
	for _, plugin in ipairs (plugins) do
		if plugin.bus:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak) < -90 then fail ("no sound out of " .. plugin.label) end
	end
	timePhase (round, 1)
	setParameter (kalvorenVst2.insert, "Amount", 0.5)
	setParameter (kalvorenVst2.insert, "SideChain", 0.5)
	timePhase (round, 2)
	for _, plugin in ipairs (plugins) do
		plugin.insert, plugin.bus = nil, nil
	end
	source = nil
	collectgarbage ()
	close_session ()
end

for phase, sums in ipairs (totals) do
	local means = {}
	for plugin, sum in pairs (sums) do means[plugin] = sum / rounds end
	printTable (string.format ("Mean of %d rounds, %s", rounds, phases[phase]), means)
end
