/*
 * Adapts one JUCE AudioProcessor to the CLAP plug-in table. create builds the instance under the
 * shared lifecycle lock and gives the host a function table whose entries lead back to the
 * instance through pluginData. The host then calls init, activate (which applies the bus layout of
 * the selected configuration and sizes the scratch buffers), process and deactivate. Each process
 * call copies the host's channels into scratch buffers and cuts the block at each input event's
 * time, so parameter values land on their own sample. It runs the processor once per slice, writes
 * the main channels back, and then hands the editor's queued changes to the host. Port,
 * configuration, state, latency and tail queries are answered from the processor directly.
 */
#include "ClapPluginInstance.h"

#include "ClapHostExtension.h"
#include "JuceLifecycleLock.h"
#include "processor/BlockLimits.h"
#include "SavedStateCheck.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** Copies one channel between the host's sample size and the processor's. */
template <typename To, typename From>
void copyChannel (To* destination, const From* source, uint32_t length) noexcept
{
    // When both sides use the same sample type this is a byte copy; otherwise each sample is
    // converted, so double to float narrows.
    if constexpr (std::is_same_v<To, From>)
        std::memcpy (destination, source, sizeof (To) * length);
    else
        for (uint32_t i = 0; i < length; ++i)
            destination[i] = (To) source[i];
}

template <typename Sample>
void readPort (const KvClapAudioBuffer& port, uint32_t channel, uint32_t offset, uint32_t length, Sample* destination) noexcept
{
    // A non-null data64 means this port carries 64-bit samples, and data32 is then ignored; offset
    // moves to the slice's first sample within the block.
    if (port.data64 != nullptr)
        copyChannel (destination, port.data64[channel] + offset, length);
    else
        copyChannel (destination, port.data32[channel] + offset, length);
}

template <typename Sample>
void writePort (KvClapAudioBuffer& port, uint32_t channel, uint32_t offset, uint32_t length, const Sample* source) noexcept
{
    if (port.data64 != nullptr)
        copyChannel (port.data64[channel] + offset, source, length);
    else
        copyChannel (port.data32[channel] + offset, source, length);
}

bool hasChannels (const KvClapAudioBuffer& port, uint32_t needed) noexcept
{
    // Fails when the port has fewer channels than needed, or when any of the first needed pointers
    // is null in the array the port uses; a port with neither array fails on the 32-bit test,
    // while needed == 0 always passes.
    if (port.channelCount < needed)
        return false;

    for (uint32_t channel = 0; channel < needed; ++channel)
        if (port.data64 != nullptr ? port.data64[channel] == nullptr : (port.data32 == nullptr || port.data32[channel] == nullptr))
            return false;

    return true;
}
} // namespace

//==============================================================================
const KvClapPlugin* ClapPluginInstance::create (const KvClapHost* host, const KvClapPluginDescriptor* descriptor)
{
    // Without a host there is nothing to query for extensions, so no instance is made.
    if (host == nullptr)
        return nullptr;

    // Held through construction, which sets up the JUCE library member and the processor, so
    // creations and destructions on different threads run one at a time.
    const std::lock_guard<std::mutex> lock (juceLifecycleLock());

    try
    {
        // The host only ever sees the table member, and its pluginData points back here. Any
        // exception from the constructor, such as no processor or no supported layout, becomes
        // null.
        return &(new ClapPluginInstance (host, descriptor))->table;
    }
    catch (...)
    {
        return nullptr;
    }
}

void ClapPluginInstance::destroy (const KvClapPlugin* plugin)
{
    // A null table is ignored, and deletion takes the same lock as create.
    if (auto* instance = from (plugin))
    {
        const std::lock_guard<std::mutex> lock (juceLifecycleLock());
        delete instance;
    }
}

ClapPluginInstance* ClapPluginInstance::from (const KvClapPlugin* plugin) noexcept
{
    return plugin != nullptr ? static_cast<ClapPluginInstance*> (plugin->pluginData) : nullptr;
}

static std::unique_ptr<juce::AudioProcessor> makeProcessor()
{
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());

    // A null factory result becomes an exception, so the constructor stops and create answers
    // null.
    if (created == nullptr)
        throw std::runtime_error ("no processor");

    return created;
}

// Both bridges are built from *processor, so processor must be declared before them in the class,
// as it is.
ClapPluginInstance::ClapPluginInstance (const KvClapHost* newHost, const KvClapPluginDescriptor* descriptor)
    : processor (makeProcessor())
    , parameterBridge (*processor)
    , editorBridge (*processor)
    , host (newHost)
{
    // Offered only where the processor takes the layout: main in and out alike, with the side-chain.
    for (const int channels : { 2, 1 })
    {
        // Stereo is tried before mono, so when both pass, configuration id 0 is stereo and is used
        // until the host selects another.
        juce::AudioProcessor::BusesLayout layout;
        const auto main = juce::AudioChannelSet::canonicalChannelSet (channels);
        layout.inputBuses.add (main);
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sideChainChannels));
        layout.outputBuses.add (main);

        // This is only a probe; the layout is applied later, by activate.
        if (processor->checkBusesLayoutSupported (layout))
            configurations.push_back (channels);
    }

    if (configurations.empty())
        throw std::runtime_error ("no layout");

    mainChannels = configurations.front();

    table.desc = descriptor;
    table.pluginData = this;
    // Each entry is a lambda with no captures, so it converts to the C function pointer the table
    // needs and finds its instance through from().
    table.init = [] (const KvClapPlugin* p) { return from (p)->init(); };
    table.destroy = destroy;
    table.activate = [] (const KvClapPlugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    { return from (p)->activate (rate, minFrames, maxFrames); };
    table.deactivate = [] (const KvClapPlugin* p) { from (p)->deactivate(); };
    table.startProcessing = [] (const KvClapPlugin* p) { return from (p)->startProcessing(); };
    table.stopProcessing = [] (const KvClapPlugin* p) { from (p)->stopProcessing(); };
    table.reset = [] (const KvClapPlugin* p) { from (p)->reset(); };
    // A null block answers an error instead of being dereferenced.
    table.process = [] (const KvClapPlugin* p, const KvClapProcess* block)
    { return block != nullptr ? from (p)->process (*block) : (KvClapProcessStatus) kvClapProcessError; };
    // Extension lookup does not depend on the instance, so the table pointer is ignored.
    table.getExtension = [] (const KvClapPlugin*, const char* id) { return extension (id); };
    table.onMainThread = [] (const KvClapPlugin* p) { from (p)->onMainThread(); };
}

ClapPluginInstance::~ClapPluginInstance()
{
    // The editor is destroyed first, while the processor it was made from still exists; an active
    // instance then releases the processor's resources, as deactivate does.
    editorBridge.destroy();

    if (active)
        deactivate();
}

bool ClapPluginInstance::init()
{
    // Either extension may be null. init still succeeds, and the thread checks and the rescan in
    // loadState then fall back.
    threadCheck = clapHostExtension<KvClapHostThreadCheck> (host, KV_CLAP_EXT_THREAD_CHECK);
    hostParams = clapHostExtension<KvClapHostParams> (host, KV_CLAP_EXT_PARAMS);
    parameterBridge.attachHost (host, hostParams);
    editorBridge.attachHost (host);
    return true;
}

bool ClapPluginInstance::onHostMainThread() const noexcept
{
    // Answers true when the host offers no thread-check table or lacks this function, so the check
    // passes instead of refusing every call.
    return threadCheck == nullptr || threadCheck->isMainThread == nullptr || threadCheck->isMainThread (host);
}

bool ClapPluginInstance::onHostAudioThread() const noexcept
{
    return threadCheck == nullptr || threadCheck->isAudioThread == nullptr || threadCheck->isAudioThread (host);
}

//==============================================================================
bool ClapPluginInstance::applyLayout (int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    const auto main = juce::AudioChannelSet::canonicalChannelSet (channels);
    layout.inputBuses.add (main);
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sideChainChannels));
    layout.outputBuses.add (main);
    return processor->setBusesLayout (layout);
}

// minFrames is only compared with maxFrames and is not used otherwise.
bool ClapPluginInstance::activate (double rate, uint32_t minFrames, uint32_t maxFrames)
{
    // A block limit past a few seconds of audio is a host fault, not a buffer to allocate.
    if (active || ! onHostMainThread() || ! std::isfinite (rate) || rate <= 0.0 || maxFrames == 0
        || maxFrames > (uint32_t) BlockLimits::largestBlockSize || minFrames > maxFrames)
        return false;

    try
    {
        // Applies the layout of the selected configuration; a processor that refuses it leaves the
        // instance inactive.
        if (! applyLayout (mainChannels))
            return false;

        // Every activation carries the rate and block sizes, so each prepares afresh.
        sampleRate = rate;
        maximumFrames = maxFrames;
        const auto channels = mainChannels + sideChainChannels;
        // One scratch channel per main and side-chain channel, so stereo gives 2 + 2 = 4 channels
        // of maxFrames samples each, and process never resizes them.
        scratchFloat.setSize (channels, (int) maxFrames);
        scratchDouble.setSize (channels, (int) maxFrames);
        // MIDI space is reserved here; this class adds no events and clears the buffer after each
        // slice.
        midi.ensureSize (256);
        processor->setRateAndBufferSizeDetails (rate, (int) maxFrames);
        processor->prepareToPlay (rate, (int) maxFrames);
        // Set last, so a layout refusal or an exception from prepare leaves the instance inactive.
        active = true;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void ClapPluginInstance::deactivate()
{
    if (! active)
        return;

    // Cleared first, so from here on process and reset leave the processor alone.
    active = false;
    processor->releaseResources();
}

// Succeeds only between activate and deactivate.
bool ClapPluginInstance::startProcessing() { return active; }

void ClapPluginInstance::stopProcessing() noexcept {}

void ClapPluginInstance::reset() noexcept
{
    if (active)
        processor->reset();
}

void ClapPluginInstance::onMainThread() { parameterBridge.notifyListenersOfHostValues(); }

//==============================================================================
KvClapProcessStatus ClapPluginInstance::process (const KvClapProcess& block) noexcept
{
    // Errors when inactive, when off the audio thread (if the host can tell), or when the block is
    // longer than the maximum given to activate, which the scratch buffers are sized for.
    if (! active || ! onHostAudioThread() || block.framesCount > maximumFrames)
        return kvClapProcessError;

    // A zero-frame block needs no audio ports; it still applies the input events and sends the
    // queued ones.
    if (block.framesCount > 0)
    {
        if (block.audioInputsCount < 1 || block.audioOutputsCount < 1 || block.audioInputs == nullptr || block.audioOutputs == nullptr
            || ! hasChannels (block.audioInputs[0], (uint32_t) mainChannels)
            || ! hasChannels (block.audioOutputs[0], (uint32_t) mainChannels))
            return kvClapProcessError;
    }

    // The processor runs in the sample size the host gives the main output.
    if (block.framesCount > 0 && block.audioOutputs[0].data64 != nullptr)
        runSlices (block, scratchDouble);
    else
        runSlices (block, scratchFloat);

    // Sent once, after the whole block has been processed.
    parameterBridge.sendQueuedEvents (block.outEvents);
    return kvClapProcessContinue;
}

template <typename Sample>
void ClapPluginInstance::runSlices (const KvClapProcess& block, juce::AudioBuffer<Sample>& scratch) noexcept
{
    const auto* events = block.inEvents;
    // A missing event list, or one without its functions, counts as no events.
    const uint32_t numEvents = events != nullptr && events->size != nullptr && events->get != nullptr ? events->size (events) : 0;
    uint32_t next = 0;
    uint32_t position = 0;

    // The block is cut at each event's time, so a value takes effect at its own sample.
    while (position < block.framesCount)
    {
        uint32_t end = block.framesCount;

        // Events at or before the current position are applied now, and the first later one ends
        // the slice. For a 512-frame block with events at 0, 100 and 300, the slices are 0–100,
        // 100–300 and 300–512.
        for (; next < numEvents; ++next)
        {
            const auto* event = events->get (events, next);

            if (event == nullptr)
                continue;

            if (event->time > position)
            {
                // An event timed past the block still ends the slice at the block's end; the
                // trailing loop applies it after the audio.
                end = juce::jmin (event->time, block.framesCount);
                break;
            }

            parameterBridge.applyHostEvent (*event);
        }

        processSlice (block, scratch, position, end - position);
        position = end;
    }

    // Applies the events that are left: those at or past the block's end, or every event when the
    // block has zero frames.
    for (; next < numEvents; ++next)
        if (const auto* event = events->get (events, next))
            parameterBridge.applyHostEvent (*event);
}

template <typename Sample>
void ClapPluginInstance::processSlice (const KvClapProcess& block,
                                       juce::AudioBuffer<Sample>& scratch,
                                       uint32_t offset,
                                       uint32_t length) noexcept
{
    const auto& input = block.audioInputs[0];
    auto& output = block.audioOutputs[0];
    const auto* sideChain = block.audioInputsCount > 1 ? &block.audioInputs[1] : nullptr;

    for (int channel = 0; channel < mainChannels; ++channel)
        readPort (input, (uint32_t) channel, offset, length, scratch.getWritePointer (channel));

    // An unconnected side-chain is silence; a mono one feeds both of its channels.
    for (int channel = 0; channel < sideChainChannels; ++channel)
    {
        auto* destination = scratch.getWritePointer (mainChannels + channel);

        // Every channel pointer the side-chain declares must be present. For a mono port, channel
        // 1 reads channel jmin (1, 0) = 0.
        if (sideChain != nullptr && sideChain->channelCount > 0 && hasChannels (*sideChain, sideChain->channelCount))
            readPort (*sideChain, juce::jmin ((uint32_t) channel, sideChain->channelCount - 1), offset, length, destination);
        else
            juce::FloatVectorOperations::clear (destination, (int) length);
    }

    // Views the scratch channels at this slice's length, so the processor gets a block of exactly
    // length samples without any resizing.
    juce::AudioBuffer<Sample> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), (int) length);
    processor->processBlock (view, midi);
    // Cleared after each slice, so whatever the processor left in it does not reach the next
    // slice.
    midi.clear();

    // Only the main channels go back to the host; the side-chain scratch channels are dropped.
    for (int channel = 0; channel < mainChannels; ++channel)
        writePort (output, (uint32_t) channel, offset, length, view.getReadPointer (channel));
}

//==============================================================================
uint32_t ClapPluginInstance::countPorts (bool isInput) const noexcept { return isInput ? 2u : 1u; }

bool ClapPluginInstance::getPort (uint32_t index, bool isInput, KvClapAudioPortInfo& info) const
{
    if (index >= countPorts (isInput))
        return false;

    // Port indices serve as ids: input 0 is main, input 1 is the side-chain, and output 0 is main.
    const bool isSideChain = isInput && index == 1;
    const auto channels = isSideChain ? sideChainChannels : mainChannels;
    info = {};
    info.id = index;
    // Every port supports 64-bit samples, and process runs in whatever size the main output
    // carries.
    info.flags = kvClapAudioPortSupports64Bits | (isSideChain ? 0u : (uint32_t) kvClapAudioPortIsMain);
    info.channelCount = (uint32_t) channels;
    info.portType = channels == 1 ? KV_CLAP_PORT_MONO : KV_CLAP_PORT_STEREO;
    // The main output may share the main input's buffer.
    info.inPlacePair = isSideChain ? KV_CLAP_INVALID_ID : 0;

    // The name stays empty when the processor has no bus at that index.
    if (auto* bus = processor->getBus (isInput, (int) index))
        bus->getName().copyToUTF8 (info.name, sizeof (info.name));

    return true;
}

bool ClapPluginInstance::getConfiguration (uint32_t index, KvClapAudioPortsConfig& config) const
{
    if (index >= countConfigurations())
        return false;

    // Configuration ids are indexes into configurations.
    const auto channels = configurations[index];
    const auto* type = channels == 1 ? KV_CLAP_PORT_MONO : KV_CLAP_PORT_STEREO;
    config = {};
    config.id = index;
    juce::String (channels == 1 ? "Mono" : "Stereo").copyToUTF8 (config.name, sizeof (config.name));
    config.inputPortCount = countPorts (true);
    config.outputPortCount = countPorts (false);
    config.hasMainInput = config.hasMainOutput = true;
    config.mainInputChannelCount = config.mainOutputChannelCount = (uint32_t) channels;
    config.mainInputPortType = config.mainOutputPortType = type;
    return true;
}

bool ClapPluginInstance::selectConfiguration (KvClapId id)
{
    // Allowed only while inactive; the new channel count takes effect at the next activate.
    if (active || ! onHostMainThread() || id >= countConfigurations())
        return false;

    mainChannels = configurations[id];
    return true;
}

//==============================================================================
bool ClapPluginInstance::saveState (const KvClapOutputStream& stream)
{
    if (stream.write == nullptr || ! onHostMainThread())
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto* bytes = static_cast<const char*> (state.getData());
    uint64_t written = 0;

    // A stream may take fewer bytes than offered at a time.
    while (written < state.getSize())
    {
        const auto result = stream.write (&stream, bytes + written, state.getSize() - written);

        // A zero return also fails, so a stream that stops accepting bytes ends the loop. An empty
        // state writes nothing and succeeds.
        if (result <= 0)
            return false;

        written += (uint64_t) result;
    }

    return true;
}

bool ClapPluginInstance::loadState (const KvClapInputStream& stream)
{
    if (stream.read == nullptr || ! onHostMainThread())
        return false;

    juce::MemoryOutputStream state;
    char chunk[16384];

    for (;;)
    {
        const auto result = stream.read (&stream, chunk, sizeof (chunk));

        // A read that answers more than the chunk size is an error, because those bytes cannot be
        // in the chunk.
        if (result < 0 || result > (int64_t) sizeof (chunk))
            return false;

        if (result == 0)
            break;

        // With 1,040,000 bytes held, another 16,384-byte chunk makes 1,056,384, which is over the
        // 1,048,576 limit, so the load fails.
        if ((int64_t) state.getDataSize() + result > maximumStateSize)
            return false;

        state.write (chunk, (size_t) result);
    }

    // The host must not believe a preset loaded that left the values as they were.
    if (! isSavedStateOf (*processor, state.getData(), state.getDataSize()))
        return false;

    {
        // The host asked for these values; it reads them back itself.
        const ClapParameterBridge::Silence silence (parameterBridge);
        // Applied only after the check passes, so a rejected load leaves the processor untouched.
        // The silence ends with this scope, before the rescan.
        processor->setStateInformation (state.getData(), (int) state.getDataSize());
    }

    // Asks the host to read every value again, because the silenced changes were not reported one
    // by one.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, kvClapParamRescanValues);

    return true;
}

// A negative latency is reported as zero.
uint32_t ClapPluginInstance::latency() const noexcept { return (uint32_t) juce::jmax (0, processor->getLatencySamples()); }

uint32_t ClapPluginInstance::tail() const noexcept
{
    const auto seconds = processor->getTailLengthSeconds();
    // Before the first activation there is no rate, so 48000 is assumed.
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;

    // Any non-finite length, or one whose sample count would not fit an int32, is reported as the
    // int32 maximum.
    if (! std::isfinite (seconds) || seconds * rate >= (double) std::numeric_limits<int32_t>::max())
        return (uint32_t) std::numeric_limits<int32_t>::max();

    // Rounded up: 2.5 s at 44100 Hz gives 110250 samples. A negative length gives zero.
    return (uint32_t) juce::jmax (0.0, std::ceil (seconds * rate));
}
