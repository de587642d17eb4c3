/*
 * Runs the bundle's processor as one LV2 plug-in instance. create reads the host's features, picks
 * a slice length and builds the instance under the JUCE lifecycle lock; the constructor makes a
 * processor with main, side-chain and output buses and finds the parameter behind each control
 * port. The host then connects ports, activates and calls run, which pushes changed control values
 * to the processor, processes the block in slices through a scratch buffer, and writes latency and
 * meters back. save and restore move the processor's state block as base64 text, falling back to a
 * program number.
 */
#include "Lv2PluginInstance.h"

#include "JuceLifecycleLock.h"
#include "Lv2HostOptions.h"
#include "SavedStateCheck.h"
#include "processor/KalvorenAudioProcessor.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{
/** Slices of this length when the host announces no block length of its own. */
constexpr uint32_t defaultSliceLength = 4096;

/** Larger host blocks are run in slices of this length, so no announced length makes the
    processor hold more than this. */
constexpr uint32_t largestSliceLength = 16384;

// Throws when no processor is made or it refuses the layout; create catches this and returns null.
std::unique_ptr<juce::AudioProcessor> makeProcessor (int mainChannels)
{
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());

    if (created == nullptr)
        throw std::runtime_error ("no processor");

    juce::AudioProcessor::BusesLayout layout;
    const auto main = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
    layout.inputBuses.add (main);
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet ((int) Lv2Layout::sideChainChannels));
    layout.outputBuses.add (main);

    if (! created->setBusesLayout (layout))
        throw std::runtime_error ("layout refused");

    return created;
}
} // namespace

Lv2PluginInstance* Lv2PluginInstance::create (const Lv2Layout& layout, double rate, const LV2_Feature* const* features)
{
    const Lv2HostOptions host { features, rate };

    if (! host.sampleRate())
        return nullptr;

    // No announced length gives 4096; an announced one is held between 1 and 16384, so 256 stays
    // 256 and anything above 16384 becomes 16384.
    const auto slice = juce::jlimit (1u, largestSliceLength, host.blockLength().value_or (defaultSliceLength));
    // Creation and destruction both take this lock, so building one instance and tearing down
    // another, JUCE initialiser included, never overlap.
    const std::lock_guard<std::mutex> lock (juceLifecycleLock());

    try
    {
        return new Lv2PluginInstance (layout, *host.sampleRate(), slice, host.map());
    }
    catch (...)
    {
        return nullptr;
    }
}

void Lv2PluginInstance::destroy (Lv2PluginInstance* instance)
{
    const std::lock_guard<std::mutex> lock (juceLifecycleLock());
    delete instance;
}

Lv2PluginInstance::Lv2PluginInstance (const Lv2Layout& l, double rate, uint32_t slice, const LV2_URID_Map* map)
    : layout (l)
    , sampleRate (rate)
    , sliceLength (slice)
    , hostMap (map)
    , processor (makeProcessor ((int) l.mainChannels))
    , kalvoren (dynamic_cast<KalvorenAudioProcessor*> (processor.get()))
    , traffic (*processor, {})
    , inputs (l.audioInputs(), nullptr)
    , outputs (l.mainChannels, nullptr)
{
    // If several parameters share an id the last match is kept; no match makes the constructor
    // throw, which create turns into null.
    for (size_t k = 0; k < Lv2Layout::controls.size(); ++k)
    {
        const auto& info = *Lv2Layout::controls[k];
        parameterIndex[k] = -1;

        for (int i = 0; i < traffic.count(); ++i)
            if (traffic.identifier (i) == info.id)
                parameterIndex[k] = i;

        if (parameterIndex[k] < 0)
            throw std::runtime_error ("parameter missing");

        // What a port holds before the host sets it, so only a value the host chose replaces
        // the instance's own (restored) one.
        lastRead[k] = (float) Lv2Layout::toPort (info, info.defaultValue);
    }

    // One channel per audio input, sized to the slice, so run needs no allocation for audio; the
    // main outputs come back in the first channels.
    scratch.setSize ((int) layout.audioInputs(), (int) sliceLength);
    midi.ensureSize (256);
}

Lv2PluginInstance::~Lv2PluginInstance()
{
    // Releases the processor's resources when the host destroys an instance that is still active.
    if (active)
        deactivate();
}

// Stereo ports: 0 to 3 audio inputs (side-chain at 2 and 3), 4 and 5 outputs, 6 to 10 controls, 11
// latency, 12 and 13 meters; mono gives 0 to 2, 3, 4 to 8, 9, and 10 and 11. Ports from portCount
// up are ignored.
void Lv2PluginInstance::connect (uint32_t port, void* data) noexcept
{
    if (port < layout.firstOutput())
        inputs[port] = static_cast<const float*> (data);
    else if (port < layout.firstControl())
        outputs[port - layout.firstOutput()] = static_cast<float*> (data);
    else if (port < layout.latencyPort())
        controls[port - layout.firstControl()] = static_cast<const float*> (data);
    else if (port == layout.latencyPort())
        latency = static_cast<float*> (data);
    else if (port < layout.portCount())
        meters[port - layout.firstMeter()] = static_cast<float*> (data);
}

// A repeated activate does nothing; the slice length given here is the largest block processSlice
// ever passes.
void Lv2PluginInstance::activate()
{
    if (active)
        return;

    processor->setRateAndBufferSizeDetails (sampleRate, (int) sliceLength);
    processor->prepareToPlay (sampleRate, (int) sliceLength);
    active = true;
}

void Lv2PluginInstance::deactivate()
{
    if (! active)
        return;

    active = false;
    processor->releaseResources();
}

// Only a finite value that differs from the last one read reaches the processor; NaN or infinity
// leaves lastRead untouched, so the next finite value is compared against the last good one.
void Lv2PluginInstance::readControls() noexcept
{
    for (size_t k = 0; k < controls.size(); ++k)
    {
        if (controls[k] == nullptr)
            continue;

        const auto value = *controls[k];

        if (! std::isfinite (value) || value == lastRead[k])
            continue;

        lastRead[k] = value;
        traffic.applyHostValue (parameterIndex[k], Lv2Layout::fromPort (*Lv2Layout::controls[k], value));
    }
}

void Lv2PluginInstance::run (uint32_t frames) noexcept
{
    if (! active)
        return;

    readControls();

    // For 10000 frames with a 4096 slice: 4096 at offset 0, 4096 at 4096, then 1808 at 8192. Zero
    // frames runs no slice but still writes latency and meters.
    for (uint32_t offset = 0; offset < frames; offset += sliceLength)
        processSlice (offset, juce::jmin (sliceLength, frames - offset));

    if (latency != nullptr)
        *latency = (float) juce::jmax (0, processor->getLatencySamples());

    // Meters exist only when the processor is a KalvorenAudioProcessor; otherwise the meter ports
    // keep what they held.
    if (kalvoren != nullptr)
    {
        if (meters[0] != nullptr)
            *meters[0] = (float) kalvoren->meterLeft.load (std::memory_order_relaxed);

        if (meters[1] != nullptr)
            *meters[1] = (float) kalvoren->meterRight.load (std::memory_order_relaxed);
    }
}

void Lv2PluginInstance::processSlice (uint32_t offset, uint32_t length) noexcept
{
    // An unconnected input (the side-chain is optional) is silence.
    for (size_t channel = 0; channel < inputs.size(); ++channel)
    {
        auto* destination = scratch.getWritePointer ((int) channel);

        if (inputs[channel] != nullptr)
            std::memcpy (destination, inputs[channel] + offset, sizeof (float) * length);
        else
            juce::FloatVectorOperations::clear (destination, (int) length);
    }

    // The view covers only this slice's length over scratch's channels; the processor leaves the
    // main output in the first channels, which are copied out below.
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), (int) length);
    processor->processBlock (view, midi);
    // Cleared after each slice so events the processor may have added do not carry into the next.
    midi.clear();

    for (size_t channel = 0; channel < outputs.size(); ++channel)
        if (outputs[channel] != nullptr)
            std::memcpy (outputs[channel] + offset, view.getReadPointer ((int) channel), sizeof (float) * length);
}

// The map from instantiation wins; otherwise the one among this call's own features, and only when
// its map function is set.
const LV2_URID_Map* Lv2PluginInstance::mapFor (const LV2_Feature* const* features) const noexcept
{
    if (hostMap != nullptr)
        return hostMap;

    const auto* map = static_cast<const LV2_URID_Map*> (Lv2HostOptions::featureData (features, LV2_URID__map));
    return map != nullptr && map->map != nullptr ? map : nullptr;
}

LV2_State_Status Lv2PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features)
{
    const auto* map = mapFor (features);

    // Without any URID map neither the key nor the atom type can be named, so saving stops here.
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    try
    {
        // The block as text, in the form the earlier builds stored, so either reads the other's.
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        // The stored size counts the terminating zero, so the property is a complete C string; it
        // is flagged plain data and portable as the text holds no pointers.
        const auto text = block.toBase64Encoding();
        return store (handle,
                      map->map (map->handle, Lv2Identity::stateKey),
                      text.toRawUTF8(),
                      text.getNumBytesAsUTF8() + 1,
                      map->map (map->handle, LV2_ATOM__String),
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status
    Lv2PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, const LV2_Feature* const* features)
{
    const auto* map = mapFor (features);

    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    try
    {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto stringType = map->map (map->handle, LV2_ATOM__String);
        const auto* data = retrieve (handle, map->map (map->handle, Lv2Identity::stateKey), &size, &type, &flags);

        if (data == nullptr)
        {
            // Presets of the earlier builds name the processor's program instead.
            const auto* program = retrieve (handle, map->map (map->handle, Lv2Identity::programKey), &size, &type, &flags);

            if (program == nullptr)
                return LV2_STATE_ERR_NO_PROPERTY;

            // The legacy property must be a 4-byte Int atom holding an index below the processor's
            // program count; otherwise the restore fails and nothing changes.
            int32_t index = 0;

            if (type != map->map (map->handle, LV2_ATOM__Int) || size != sizeof (index))
                return LV2_STATE_ERR_BAD_TYPE;

            std::memcpy (&index, program, sizeof (index));

            if (! juce::isPositiveAndBelow (index, processor->getNumPrograms()))
                return LV2_STATE_ERR_UNKNOWN;

            processor->setCurrentProgram (index);
            return LV2_STATE_SUCCESS;
        }

        if (type != stringType)
            return LV2_STATE_ERR_BAD_TYPE;

        // Anything over 1048576 bytes is refused before decoding.
        if (size > maximumStateSize)
            return LV2_STATE_ERR_UNKNOWN;

        // The text may or may not carry its terminating zero.
        const auto* text = static_cast<const char*> (data);
        // Stops at the first zero, or at size when there is none: 5 bytes ending in a zero and the
        // same 4 bytes without it both give length 4.
        const auto length = (size_t) (std::find (text, text + size, '\0') - text);
        juce::MemoryBlock block;

        // A block the processor would not apply must not be reported as loaded.
        if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, (int) length)) || block.isEmpty()
            || ! isSavedStateOf (*processor, block.getData(), block.getSize()))
            return LV2_STATE_ERR_UNKNOWN;

        processor->setStateInformation (block.getData(), (int) block.getSize());
        return LV2_STATE_SUCCESS;
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}
