ardour {
	["type"]    = "dsp",
	name        = "Kalvoren Bench Material",
	category    = "Utility",
	license     = "MIT",
	author      = "Kalvoren",
	description = [[Loops the benchmark's material so that every measured bus hears the same file: channels 1-2 are the programme, 3-4 the side-chain source.]]
}

-- Headless Ardour 7 cannot import a file through Lua, and a DSP script's own memory is too small to
-- hold one, so compare-in-ardour.lua fills this processor's shared memory before it joins a route:
-- int 0 holds the frame count, then each channel's samples follow one another from float 1.
local channels = 4
local frames = 0
local position = 0

function dsp_ioconfig ()
	return { { audio_in = channels, audio_out = channels } }
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	if frames == 0 then frames = shm:to_int (0):array ()[1] end
	local done = 0
	while done < n_samples do
		local chunk = math.min (n_samples - done, frames - position)
		for channel = 1, channels do
			ARDOUR.DSP.copy_vector (outs[channel]:offset (done), shm:to_float (1 + (channel - 1) * frames + position), chunk)
		end
		done = done + chunk
		position = (position + chunk) % frames
	end
end
