/*
 * Wraps a JUCE processor as one host instance. Host calls for parameters, chunks, notifications
 * and audio arrive here and become calls on the processor, and the processor's listener callbacks
 * go back out as host notifications. The processor's parameters share one list with a master
 * bypass appended after them, addressed by index or by the IDs in parameterIds, which are kept in
 * the same order. initialise must come before audio: configure builds the bus layout and prepares
 * the processor, while unprepare uses the reconfiguring and inProcess flags to keep the audio
 * thread out. Host-driven changes set a per-thread flag so the listener does not echo them back.
 */
#include "AaxProcessorWrapper.h"

#include "AaxEditorWrapper.h"
#include "AaxLiveObjects.h"
#include "AaxParameterChunk.h"
#include "AaxResultError.h"
#include "AaxStemFormats.h"
#include "KalvorenAaxIdentity.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// Step counts are clamped to the range 2 through this value before the host sees them.
constexpr int maximumStepCount = 2048;

/** The host's view of a parameter (its own ID when it has one, its index otherwise). */
juce::String identifierOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    // A parameter without an ID is known to the host by its index as text, such as "3".
    return juce::String (parameter.getParameterIndex());
}

/** Sets a flag for the current thread while a host call runs, so changes it makes are not echoed. */
class HostCallScope
{
public:
    explicit HostCallScope (juce::ThreadLocalValue<bool>& flagToSet)
        : flag (flagToSet)
        , previous (flagToSet.get())
    {
        // The previous value is kept so that nested scopes on one thread restore the flag rather
        // than clear it.
        flag = true;
    }

    ~HostCallScope() { flag = previous; }

private:
    juce::ThreadLocalValue<bool>& flag;
    const bool previous;
};
} // namespace

std::unique_ptr<juce::AudioProcessor> AaxProcessorWrapper::createProcessor()
{
    // Both the client wrapper type and the type of the next plug-in are set before
    // createPluginFilter, so the new processor is created as this format.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    std::unique_ptr<juce::AudioProcessor> created;

    try
    {
        created.reset (createPluginFilter());
    }
    catch (...)
    {
        // The type is reset on failure as well, so a processor made later elsewhere is not tagged
        // with this format.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        throw;
    }

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    if (created == nullptr)
        throw AaxResultError (kvAaxErrorNullObject);

    return created;
}

KvAaxEffectParameters* AaxProcessorWrapper::create()
{
    try
    {
        // Any exception from building the processor becomes null, which is what the factory
        // returns for a failed creation.
        return new AaxProcessorWrapper();
    }
    catch (...)
    {
        return nullptr;
    }
}

AaxProcessorWrapper::AaxProcessorWrapper()
    : processor (createProcessor())
    , masterBypass (juce::ParameterID { KalvorenAaxIdentity::masterBypassId, 1 }, KalvorenAaxIdentity::masterBypassName, false)
{
    for (auto* parameter : processor->getParameters())
    {
        // parameters and parameterIds are filled in the same order, so one index addresses both.
        parameters.push_back (parameter);
        parameterIds.add (identifierOf (*parameter));
    }

    // Indexes below this value belong to the processor, and the bypass added next sits exactly at
    // this index.
    numProcessorParameters = (int) parameters.size();

    // The processor offers no bypass of its own, so the host's master bypass is ours.
    parameters.push_back (&masterBypass);
    parameterIds.add (KalvorenAaxIdentity::masterBypassId);

    // From here on, processor-side changes, gestures and latency changes reach the host through
    // the listener callbacks below.
    processor->addListener (this);
    AaxLiveObjects::added();
}

AaxProcessorWrapper::~AaxProcessorWrapper()
{
    // A window that is still attached is told to drop its pointer to this instance before the
    // instance is destroyed.
    if (gui != nullptr)
        gui->detachFromInstance();

    // The listener is removed before resources are released, so no callbacks arrive during
    // teardown.
    processor->removeListener (this);
    unprepare();
    AaxLiveObjects::removed();
}

void AaxProcessorWrapper::release() { delete this; }

bool AaxProcessorWrapper::attachGui (AaxEditorWrapper& newGui)
{
    // Only one window is allowed at a time: a different window is refused while one is attached,
    // but attaching the same one again succeeds.
    if (gui != nullptr && gui != &newGui)
        return false;

    gui = &newGui;
    return true;
}

void AaxProcessorWrapper::detachGui (AaxEditorWrapper& oldGui) noexcept
{
    if (gui == &oldGui)
        gui = nullptr;
}

//==============================================================================
KvAaxResult AaxProcessorWrapper::initialise (KvAaxInstanceHost* newHost)
{
    return AaxResultError::guard (
        [&]
        {
            if (newHost == nullptr)
                return (KvAaxResult) kvAaxErrorNullObject;

            // A second initialise without an uninitialise in between is refused.
            if (host != nullptr)
                return (KvAaxResult) kvAaxErrorNotInitialised;

            const auto rate = newHost->sampleRate();

            if (! std::isfinite (rate) || rate <= 0.0)
                return (KvAaxResult) kvAaxErrorInvalidArgument;

            host = newHost;
            sampleRate = rate;
            processor->setNonRealtime (host->isOffline());

            // This uses any side-chain state that a notification set before initialise.
            const auto result = configure (sideChainConnected);

            if (result != kvAaxOk)
            {
                // Clearing host again lets a later initialise be tried.
                host = nullptr;
                return result;
            }

            // The host is told the latency of the newly prepared processor.
            host->latencyChanged (processor->getLatencySamples());
            return (KvAaxResult) kvAaxOk;
        });
}

KvAaxResult AaxProcessorWrapper::uninitialise()
{
    if (host == nullptr)
        return kvAaxErrorNotInitialised;

    // This waits out any running process call and releases the processor's resources before the
    // host is dropped.
    unprepare();
    host = nullptr;
    return kvAaxOk;
}

KvAaxResult AaxProcessorWrapper::configure (bool withSideChain)
{
    const auto input = AaxStemFormats::channelSetFor (host->inputStemFormat());
    const auto output = AaxStemFormats::channelSetFor (host->outputStemFormat());

    // A stem format with no matching channel set cannot be passed on to the processor.
    if (input.isDisabled() || output.isDisabled())
        return kvAaxErrorUnimplemented;

    juce::AudioProcessor::BusesLayout layout;

    // Bus 0 takes the host's format, bus 1 becomes a mono side-chain only while one is connected,
    // and any other bus stays disabled.
    for (int bus = 0; bus < processor->getBusCount (true); ++bus)
        layout.inputBuses.add (bus == 0 ? input
                                        : (bus == 1 && withSideChain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled()));

    for (int bus = 0; bus < processor->getBusCount (false); ++bus)
        layout.outputBuses.add (bus == 0 ? output : juce::AudioChannelSet::disabled());

    // The layout is checked before unprepare, so a refused layout leaves the current preparation
    // and audio running.
    if (! processor->checkBusesLayoutSupported (layout))
        return kvAaxErrorUnimplemented;

    unprepare();

    // The processor is unprepared by this point, so a failure here leaves process refusing blocks
    // until a later configure succeeds.
    if (! processor->setBusesLayout (layout))
        return kvAaxErrorUnimplemented;

    // Only the main output count is kept; process requires the host to send exactly this many
    // channels.
    numMainChannels = output.size();
    // Prepared once for the longest slice, so no block the host sends makes the audio
    // thread allocate or prepare again.
    scratch.setSize (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), maximumSliceLength);
    // MIDI buffer space is reserved up front, for the same reason scratch is sized once.
    midi.ensureSize (256);
    processor->setRateAndBufferSizeDetails (sampleRate, maximumSliceLength);
    processor->prepareToPlay (sampleRate, maximumSliceLength);
    prepared = true;
    // The audio thread is let back in only after prepareToPlay has finished.
    reconfiguring = false;
    return kvAaxOk;
}

void AaxProcessorWrapper::unprepare()
{
    // Keeps the audio thread out until configure() or the next initialise() lets it in again.
    reconfiguring = true;

    // process raises inProcess before it reads reconfiguring. So once this loop sees inProcess
    // false, any later process call will see reconfiguring and back off.
    while (inProcess.load())
        std::this_thread::yield();

    // exchange makes releaseResources run only once per preparation, even though configure,
    // uninitialise and the destructor may each call unprepare.
    if (prepared.exchange (false))
        processor->releaseResources();
}

//==============================================================================
int AaxProcessorWrapper::indexOf (const char* parameterId) const
{
    if (parameterId == nullptr)
        return -1;

    // Returns -1 for a null or unknown ID; the search is a linear scan of the ID list.
    return parameterIds.indexOf (juce::String::fromUTF8 (parameterId));
}

KvAaxResult AaxProcessorWrapper::countParameters (int32_t* count) const
{
    if (count == nullptr)
        return kvAaxErrorNullObject;

    *count = (int32_t) parameters.size();
    return kvAaxOk;
}

KvAaxResult AaxProcessorWrapper::describeParameter (int32_t index, KvAaxParameterInfo* info) const
{
    if (info == nullptr)
        return kvAaxErrorNullObject;

    if (index < 0 || index >= (int32_t) parameters.size())
        return kvAaxErrorInvalidParameterIndex;

    return AaxResultError::guard (
        [&]
        {
            auto& parameter = *parameters[(size_t) index];
            // The name is requested at the host's maximum length, and the short name is cut from
            // its start.
            const auto name = parameter.getName (kvAaxMaxParameterNameLength);

            *info = {};
            parameterIds[index].copyToUTF8 (info->identifier, sizeof (info->identifier));
            name.copyToUTF8 (info->name, sizeof (info->name));
            name.substring (0, kvAaxShortParameterNameLength).copyToUTF8 (info->shortName, sizeof (info->shortName));
            info->isDiscrete = parameter.isDiscrete() ? 1 : 0;
            // A step count of 0 or 1 is reported as 2, and anything above 2048 is reported as
            // 2048.
            info->numberOfSteps = juce::jlimit (2, maximumStepCount, parameter.getNumSteps());
            info->defaultValue = (double) parameter.getDefaultValue();
            // Every parameter is described as linear, because normalised values are passed to the
            // host unchanged.
            info->taper = kvAaxTaperLinear;
            info->isAutomatable = parameter.isAutomatable() ? 1 : 0;
            info->isInverted = parameter.isOrientationInverted() ? 1 : 0;
            return (KvAaxResult) kvAaxOk;
        });
}

KvAaxResult AaxProcessorWrapper::findParameter (const char* parameterId, int32_t* index) const
{
    if (index == nullptr)
        return kvAaxErrorNullObject;

    const auto found = indexOf (parameterId);

    if (found < 0)
        return kvAaxErrorUnknownParameter;

    *index = found;
    return kvAaxOk;
}

KvAaxResult AaxProcessorWrapper::getValue (const char* parameterId, double* normalisedValue) const
{
    if (normalisedValue == nullptr)
        return kvAaxErrorNullObject;

    const auto index = indexOf (parameterId);

    if (index < 0)
        return kvAaxErrorUnknownParameter;

    *normalisedValue = (double) parameters[(size_t) index]->getValue();
    return kvAaxOk;
}

void AaxProcessorWrapper::applyFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // This marks the thread as inside a host call until the method returns, so
    // audioProcessorParameterChanged does not send the change back.
    const HostCallScope scope (inHostCall);

    // A discrete parameter only ever holds one of its steps, as the host shows it.
    if (parameter.isDiscrete() && parameter.getNumSteps() > 1)
    {
        // With 5 steps there are 4 intervals, so 0.3 becomes round(1.2) / 4 = 0.25.
        const auto intervals = (float) (parameter.getNumSteps() - 1);
        normalisedValue = std::round (normalisedValue * intervals) / intervals;
    }

    parameter.setValue (normalisedValue);
    // Listeners are sent the value the parameter actually took, after any rounding of its own.
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
}

KvAaxResult AaxProcessorWrapper::setValue (const char* parameterId, double normalisedValue)
{
    const auto index = indexOf (parameterId);

    if (index < 0)
        return kvAaxErrorUnknownParameter;

    // Non-finite values are refused, and finite ones are clamped to 0..1 below.
    if (! std::isfinite (normalisedValue))
        return kvAaxErrorInvalidArgument;

    return AaxResultError::guard (
        [&]
        {
            applyFromHost (*parameters[(size_t) index], (float) juce::jlimit (0.0, 1.0, normalisedValue));
            return (KvAaxResult) kvAaxOk;
        });
}

KvAaxResult AaxProcessorWrapper::valueToText (const char* parameterId,
                                              double normalisedValue,
                                              int32_t maxCharacters,
                                              char* text,
                                              int32_t textCapacity) const
{
    if (text == nullptr)
        return kvAaxErrorNullObject;

    const auto index = indexOf (parameterId);

    if (index < 0)
        return kvAaxErrorUnknownParameter;

    if (textCapacity <= 0 || maxCharacters <= 0 || ! std::isfinite (normalisedValue))
        return kvAaxErrorInvalidArgument;

    return AaxResultError::guard (
        [&]
        {
            const auto value = (float) juce::jlimit (0.0, 1.0, normalisedValue);
            // The text is cut to maxCharacters characters, and copyToUTF8 then writes it within
            // textCapacity bytes.
            const auto shown = parameters[(size_t) index]->getText (value, maxCharacters).substring (0, maxCharacters);
            shown.copyToUTF8 (text, (size_t) textCapacity);
            return (KvAaxResult) kvAaxOk;
        });
}

KvAaxResult AaxProcessorWrapper::textToValue (const char* parameterId, const char* text, double* normalisedValue) const
{
    if (text == nullptr || normalisedValue == nullptr)
        return kvAaxErrorNullObject;

    const auto index = indexOf (parameterId);

    if (index < 0)
        return kvAaxErrorUnknownParameter;

    return AaxResultError::guard (
        [&]
        {
            const auto value = parameters[(size_t) index]->getValueForText (juce::String::fromUTF8 (text));
            *normalisedValue = juce::jlimit (0.0, 1.0, std::isfinite (value) ? (double) value : 0.0);
            return (KvAaxResult) kvAaxOk;
        });
}

//==============================================================================
KvAaxResult AaxProcessorWrapper::countChunks (int32_t* count) const
{
    if (count == nullptr)
        return kvAaxErrorNullObject;

    *count = 2;
    return kvAaxOk;
}

KvAaxResult AaxProcessorWrapper::chunkIdAt (int32_t index, uint32_t* chunkId) const
{
    if (chunkId == nullptr)
        return kvAaxErrorNullObject;

    // Index 0 is the parameter chunk and index 1 the processor state, matching the count of 2 from
    // countChunks.
    switch (index)
    {
        case 0:
            *chunkId = kvAaxChunkAllParameters;
            return kvAaxOk;
        case 1:
            *chunkId = kvAaxChunkPluginState;
            return kvAaxOk;
        default:
            *chunkId = 0;
            return kvAaxErrorInvalidChunkIndex;
    }
}

/*  "elck" holds every host-visible value by ID (AaxParameterChunk); "juce" is the processor's
    own saved state, byte for byte. */
juce::MemoryBlock AaxProcessorWrapper::makeChunk (uint32_t chunkId) const
{
    // Any other ID produces the parameter chunk; the callers check isKnownChunk first.
    if (chunkId == kvAaxChunkPluginState)
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    std::vector<AaxParameterChunk::Entry> entries;

    // The master bypass is included, so it is saved and restored along with the processor's
    // values.
    for (size_t i = 0; i < parameters.size(); ++i)
        entries.push_back ({ parameterIds[(int) i], (double) parameters[i]->getValue() });

    return AaxParameterChunk::write (entries);
}

bool AaxProcessorWrapper::isKnownChunk (uint32_t chunkId) noexcept
{
    return chunkId == kvAaxChunkAllParameters || chunkId == kvAaxChunkPluginState;
}

KvAaxResult AaxProcessorWrapper::chunkSize (uint32_t chunkId, uint32_t* size)
{
    if (size == nullptr)
        return kvAaxErrorNullObject;

    if (! isKnownChunk (chunkId))
        return kvAaxErrorInvalidChunkId;

    return AaxResultError::guard (
        [&]
        {
            // Kept for this thread's data request, which must see the same bytes.
            auto& pending = pendingChunk.get();
            // This replaces any chunk pending on this thread, so each size request reflects the
            // current state.
            pending = { chunkId, makeChunk (chunkId) };
            *size = (uint32_t) pending.data.getSize();
            return (KvAaxResult) kvAaxOk;
        });
}

KvAaxResult AaxProcessorWrapper::readChunk (uint32_t chunkId, void* data, uint32_t capacity, uint32_t* written)
{
    if (data == nullptr || written == nullptr)
        return kvAaxErrorNullObject;

    if (! isKnownChunk (chunkId))
        return kvAaxErrorInvalidChunkId;

    return AaxResultError::guard (
        [&]
        {
            auto& pending = pendingChunk.get();

            // Without a size request for this chunk first, the data is made now.
            if (pending.chunkId != chunkId)
                pending = { chunkId, makeChunk (chunkId) };

            // A buffer that is too small is refused, and the pending bytes are kept so the host
            // can try again with the reported size.
            if (pending.data.getSize() > capacity)
                return (KvAaxResult) kvAaxErrorIncorrectChunkSize;

            std::memcpy (data, pending.data.getData(), pending.data.getSize());
            *written = (uint32_t) pending.data.getSize();
            // The pending chunk is cleared after a successful read, so the next request builds
            // fresh bytes.
            pending = {};
            return (KvAaxResult) kvAaxOk;
        });
}

KvAaxResult AaxProcessorWrapper::restoreAllParameters (const void* data, uint32_t size)
{
    // The whole chunk is read before anything is applied, so a damaged chunk changes nothing.
    std::vector<AaxParameterChunk::Entry> entries;

    if (const auto result = AaxParameterChunk::read (data, size, entries); result != kvAaxOk)
        return result;

    for (const auto& entry : entries)
    {
        // IDs this instance does not have are skipped, so a chunk with other parameters still
        // restores the ones that match.
        const auto index = parameterIds.indexOf (entry.id);

        if (index < 0)
            continue;

        auto& parameter = *parameters[(size_t) index];
        // The value goes through the host-call path, so the listener stays quiet; the host is then
        // told once, with the value the parameter took.
        applyFromHost (parameter, (float) juce::jlimit (0.0, 1.0, entry.value));

        if (host != nullptr)
            host->parameterValueChanged (parameterIds[index].toRawUTF8(), (double) parameter.getValue());
    }

    return kvAaxOk;
}

void AaxProcessorWrapper::sendProcessorValuesToHost()
{
    if (host == nullptr)
        return;

    // Only the processor's own parameters are sent, because the master bypass is not part of the
    // processor's state.
    for (int i = 0; i < numProcessorParameters; ++i)
        host->parameterValueChanged (parameterIds[i].toRawUTF8(), (double) parameters[(size_t) i]->getValue());
}

KvAaxResult AaxProcessorWrapper::writeChunk (uint32_t chunkId, const void* data, uint32_t size)
{
    // An empty chunk may arrive with a null pointer.
    if (data == nullptr && size > 0)
        return kvAaxErrorNullObject;

    if (! isKnownChunk (chunkId))
        return kvAaxErrorInvalidChunkId;

    return AaxResultError::guard (
        [&]
        {
            if (chunkId == kvAaxChunkAllParameters)
                return restoreAllParameters (data, size);

            // setStateInformation takes an int size, so anything larger is refused rather than cut
            // short.
            if (size > (uint32_t) std::numeric_limits<int>::max())
                return (KvAaxResult) kvAaxErrorIncorrectChunkSize;

            processor->setStateInformation (data, (int) size);
            // The host did not set these values itself, so each processor value is sent to it
            // after the restore.
            sendProcessorValuesToHost();
            return (KvAaxResult) kvAaxOk;
        });
}

//==============================================================================
KvAaxResult AaxProcessorWrapper::notify (uint32_t notification, const void* data, uint32_t size)
{
    return AaxResultError::guard (
        [&]
        {
            switch (notification)
            {
                case kvAaxNotifySideChainConnected:
                case kvAaxNotifySideChainDisconnected:
                {
                    const bool connect = notification == kvAaxNotifySideChainConnected;

                    // A repeated notification for the current state does nothing.
                    if (connect == sideChainConnected)
                        return (KvAaxResult) kvAaxOk;

                    sideChainConnected = connect;
                    // Before initialise, the state is only remembered, and initialise then
                    // configures with it.
                    return host != nullptr ? configure (sideChainConnected) : (KvAaxResult) kvAaxOk;
                }

                case kvAaxNotifyOfflinePassStarting:
                    // An offline pass makes the processor non-realtime; when the pass ends, the
                    // realtime setting follows the host's offline flag again.
                    processor->setNonRealtime (true);
                    return (KvAaxResult) kvAaxOk;

                case kvAaxNotifyOfflinePassEnded:
                    processor->setNonRealtime (host != nullptr && host->isOffline());
                    return (KvAaxResult) kvAaxOk;

                case kvAaxNotifyTrackNameChanged:
                {
                    if (data == nullptr && size > 0)
                        return (KvAaxResult) kvAaxErrorNullObject;

                    juce::AudioProcessor::TrackProperties track;
                    // At most 4096 bytes of the name are read.
                    track.name = juce::String::fromUTF8 (static_cast<const char*> (data), (int) juce::jmin (size, 4096u));
                    processor->updateTrackProperties (track);
                    return (KvAaxResult) kvAaxOk;
                }

                default:
                    // Hosts announce many events this plug-in has no use for.
                    return (KvAaxResult) kvAaxOk;
            }
        });
}

//==============================================================================
KvAaxResult AaxProcessorWrapper::process (const KvAaxAudioBlock* block)
{
    if (block == nullptr)
        return kvAaxErrorNullObject;

    // inProcess is raised before reconfiguring is read, which is the order unprepare's wait relies
    // on.
    inProcess = true;

    if (reconfiguring.load() || ! prepared.load())
    {
        inProcess = false;
        return kvAaxErrorNotInitialised;
    }

    KvAaxResult result = kvAaxOk;

    // The host must send exactly the main channel count that configure stored.
    if (block->numSamples < 0 || block->numMainChannels != numMainChannels)
        result = kvAaxErrorInvalidArgument;
    else if (block->inputs == nullptr || block->outputs == nullptr)
        result = kvAaxErrorNullObject;

    for (int channel = 0; result == kvAaxOk && channel < numMainChannels; ++channel)
        if (block->inputs[channel] == nullptr || block->outputs[channel] == nullptr)
            result = kvAaxErrorNullObject;

    if (result == kvAaxOk)
    {
        // An empty block still gives the processor one call, of length zero.
        if (block->numSamples == 0)
            processSlice (*block, 0, 0);

        // Longer blocks are cut into slices no longer than the size prepareToPlay was given; if
        // that size were 512, a 1000-sample block would run as 512 and then 488.
        for (int offset = 0; offset < block->numSamples; offset += maximumSliceLength)
            processSlice (*block, offset, juce::jmin (maximumSliceLength, block->numSamples - offset));
    }

    inProcess = false;
    return result;
}

void AaxProcessorWrapper::processSlice (const KvAaxAudioBlock& block, int offset, int length) noexcept
{
    // scratch holds the larger of the processor's input and output channel counts, so the host's
    // buffers are never handed to the processor directly.
    const int numChannels = scratch.getNumChannels();

    for (int channel = 0; channel < numMainChannels; ++channel)
        scratch.copyFrom (channel, 0, block.inputs[channel] + offset, length);

    // The channel after the main channels carries the side-chain, and it is silent when the host
    // sends none.
    if (numChannels > numMainChannels)
    {
        if (block.sideChain != nullptr)
            scratch.copyFrom (numMainChannels, 0, block.sideChain + offset, length);
        else
            scratch.clear (numMainChannels, 0, length);
    }

    // This buffer refers to scratch's samples without copying them, trimmed to this slice's
    // length.
    juce::AudioBuffer<float> buffer (scratch.getArrayOfWritePointers(), numChannels, length);

    // The wrapper's master bypass selects the processor's bypassed path.
    if (masterBypass.get())
        processor->processBlockBypassed (buffer, midi);
    else
        processor->processBlock (buffer, midi);

    // MIDI is cleared after each slice, so output events do not carry over into the next slice.
    midi.clear();

    // Only the main channels are copied back to the host.
    for (int channel = 0; channel < numMainChannels; ++channel)
        std::memcpy (block.outputs[channel] + offset, buffer.getReadPointer (channel), sizeof (float) * (size_t) length);
}

//==============================================================================
void AaxProcessorWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Changes made during a host call on this thread are skipped, and indexes outside the
    // processor's own parameters are ignored.
    if (host != nullptr && ! inHostCall.get() && juce::isPositiveAndBelow (index, numProcessorParameters))
        host->parameterValueChanged (parameterIds[index].toRawUTF8(), (double) newValue);
}

void AaxProcessorWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Of the processor's change details, only latency changes are passed on.
    if (host != nullptr && details.latencyChanged)
        host->latencyChanged (processor->getLatencySamples());
}

void AaxProcessorWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Gestures are forwarded by ID, and only for the processor's own parameters.
    if (host != nullptr && juce::isPositiveAndBelow (index, numProcessorParameters))
        host->parameterGestureBegan (parameterIds[index].toRawUTF8());
}

void AaxProcessorWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (host != nullptr && juce::isPositiveAndBelow (index, numProcessorParameters))
        host->parameterGestureEnded (parameterIds[index].toRawUTF8());
}
