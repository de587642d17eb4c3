/*
 * Drives the plug-in module the way a VST3 host does. factory() loads and enters the module once
 * per run. The constructor creates and initializes the audio component and edit controller,
 * connects them and seeds the controller from the component's state; the destructor undoes these
 * steps in reverse. setState and getState move states through SDK MemoryStreams. start, process
 * and stop frame audio processing: process is refused until start has succeeded, and no block may
 * exceed the size given to start. Small templates wrap queryInterface, createInstance and release
 * so that a failure yields null and a released pointer is reset.
 */
#include "Vst3TestHost.h"

#include "Vst3ParameterChanges.h"

#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstring>

using namespace Steinberg;

namespace
{
template <typename Interface>
Interface* queryInterface (FUnknown* object)
{
    void* answer = nullptr;

    // A null object, or any answer other than kResultOk, gives null, so callers test one pointer
    // instead of a result code.
    if (object == nullptr || object->queryInterface (Interface::iid, &answer) != kResultOk)
        return nullptr;

    return static_cast<Interface*> (answer);
}

template <typename Interface>
Interface* createInstance (IPluginFactory& factory, const TUID classId)
{
    void* created = nullptr;

    if (factory.createInstance (classId, Interface::iid, &created) != kResultOk)
        return nullptr;

    return static_cast<Interface*> (created);
}

template <typename Interface>
void release (Interface*& object)
{
    if (object != nullptr)
        object->release();

    // Resetting the pointer lets later code test it, or call release again, without touching a
    // released object.
    object = nullptr;
}

/** Connects or disconnects the component and controller both ways: JUCE's controller finds
    its processor through the component's connection point. */
void joinConnectionPoints (Vst::IComponent& component, Vst::IEditController& controller, bool join)
{
    auto* componentPoint = queryInterface<Vst::IConnectionPoint> (&component);
    auto* controllerPoint = queryInterface<Vst::IConnectionPoint> (&controller);

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        if (join)
        {
            // A connection only points one way, so each side connects to the other.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        else
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
    }

    release (componentPoint);
    release (controllerPoint);
}

/** Tells the module it is loaded, before its factory is asked for: InitDll on Windows,
    ModuleEntry on Linux. */
bool enterModule (juce::DynamicLibrary& module)
{
#if defined(_WIN32)
    auto* initDll = reinterpret_cast<bool (*)()> (module.getFunction ("InitDll"));
    return initDll != nullptr && initDll();
#else
    auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (module.getFunction ("ModuleEntry"));
    return moduleEntry != nullptr && moduleEntry (module.getNativeHandle());
#endif
}
} // namespace

IPluginFactory* Vst3TestHost::factory()
{
    // The function-local static runs the lambda on the first call only, and later calls reuse its
    // result, null included. The DynamicLibrary is static as well, so the module stays open after
    // the lambda returns.
    static IPluginFactory* const loaded = []() -> IPluginFactory*
    {
        static juce::DynamicLibrary module;

        if (! module.open (KALVOREN_VST3_MODULE) || ! enterModule (module))
            return nullptr;

        auto* getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (module.getFunction ("GetPluginFactory"));
        return getFactory != nullptr ? getFactory() : nullptr;
    }();

    return loaded;
}

Vst3TestHost::Vst3TestHost()
{
    auto* classes = factory();

    if (classes == nullptr)
        return;

    // The first class in the audio-effect category becomes the component. The controller is not
    // searched for here; the component names its class further down.
    for (int32 i = 0; i < classes->countClasses(); ++i)
    {
        PClassInfo info;

        if (classes->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            component = createInstance<Vst::IComponent> (*classes, info.cid);
            break;
        }
    }

    // Both classes are initialized with a null host context. A component that cannot be created or
    // initialized is released, leaving the host not running.
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
    {
        release (component);
        return;
    }

    TUID controllerId;

    if (component->getControllerClassId (controllerId) == kResultOk)
        controller = createInstance<Vst::IEditController> (*classes, controllerId);

    // A controller that fails to initialize is released, so isRunning stays false while the
    // component stays alive.
    if (controller != nullptr && controller->initialize (nullptr) != kResultOk)
        release (controller);

    // The processor is a second reference to the component object, with its own release in the
    // destructor.
    processor = queryInterface<Vst::IAudioProcessor> (component);

    if (controller != nullptr)
    {
        joinConnectionPoints (*component, *controller, true);

        // A host starts the controller from the component's state.
        MemoryStream state;

        // The component leaves the stream positioned after what it wrote, so the stream is rewound
        // before the controller reads it.
        if (component->getState (&state) == kResultOk && state.seek (0, IBStream::kIBSeekSet, nullptr) == kResultOk)
            controller->setComponentState (&state);
    }
}

Vst3TestHost::~Vst3TestHost()
{
    // stop runs first, so processing is off and the component inactive before anything is
    // disconnected, terminated or released.
    stop();
    release (processor);

    if (controller != nullptr)
    {
        joinConnectionPoints (*component, *controller, false);
        controller->terminate();
        release (controller);
    }

    if (component != nullptr)
    {
        component->terminate();
        release (component);
    }
}

Vst::ParameterInfo Vst3TestHost::parameterInfo (int index) const
{
    Vst::ParameterInfo info {};
    // The result code is not checked, so an unknown index leaves callers with whatever the
    // controller left in the zero-initialised info.
    controller->getParameterInfo (index, info);
    return info;
}

bool Vst3TestHost::setState (const juce::MemoryBlock& state)
{
    MemoryStream stream;
    // The write leaves the position at the end of the stream, hence the rewind before the
    // component reads it.
    stream.write (const_cast<void*> (state.getData()), (int32) state.getSize(), nullptr);
    stream.seek (0, IBStream::kIBSeekSet, nullptr);

    // If the component refuses the state, the controller never sees it, so the two stay in step.
    if (component->setState (&stream) != kResultOk)
        return false;

    // Controllers that keep nothing of their own answer "not implemented" here.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&stream);
    return true;
}

juce::MemoryBlock Vst3TestHost::getState()
{
    MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        return {};

    // Copies the whole stream from its start into a new block. A failed getState gives an empty
    // block instead.
    return { stream.getData(), (size_t) stream.getSize() };
}

bool Vst3TestHost::start (double sampleRate, int maxBlockSize)
{
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
    Vst::SpeakerArrangement inputs[] = { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo };
    Vst::SpeakerArrangement outputs[] = { Vst::SpeakerArr::kStereo };

    // The layout must be accepted before the buses are activated and the component made active.
    if (processor->setupProcessing (setup) != kResultOk || processor->setBusArrangements (inputs, 2, outputs, 1) != kResultTrue)
        return false;

    // Every bus starts inactive for the host until it says otherwise, the side chain included.
    for (const auto& [direction, index] : { std::pair (Vst::kInput, 0), std::pair (Vst::kInput, 1), std::pair (Vst::kOutput, 0) })
        if (component->activateBus (Vst::kAudio, direction, index, true) != kResultTrue)
            return false;

    if (component->setActive (true) != kResultOk)
        return false;

    // The result of setProcessing is not checked. processing and maximumBlock are only set once
    // every earlier step has succeeded, so after a failed start process keeps refusing blocks.
    processor->setProcessing (true);
    processing = true;
    maximumBlock = maxBlockSize;
    return true;
}

bool Vst3TestHost::process (juce::AudioBuffer<float>& audio, int startSample, int numSamples, const ParameterChanges& changes)
{
    // Four channels are needed: the main input in channels 0 and 1 and the side chain in channels
    // 2 and 3. For example, after start(…, 512) a block of 600 samples, or a 2-channel buffer, is
    // refused before the plug-in sees it.
    if (! processing || numSamples > maximumBlock || audio.getNumChannels() < 4)
        return false;

    // The separate cleared output keeps the input channels unchanged while the plug-in reads them.
    // Channels 0 and 1 are only overwritten once process has succeeded.
    juce::AudioBuffer<float> output (2, numSamples);
    output.clear();

    // The pointers begin at startSample, so the plug-in sees the block as starting at its own
    // sample 0.
    float* mainChannels[] = { audio.getWritePointer (0, startSample), audio.getWritePointer (1, startSample) };
    float* sideChainChannels[] = { audio.getWritePointer (2, startSample), audio.getWritePointer (3, startSample) };
    float* outputChannels[] = { output.getWritePointer (0), output.getWritePointer (1) };

    Vst::AudioBusBuffers inputBuses[2] {};
    inputBuses[0].numChannels = 2;
    inputBuses[0].channelBuffers32 = mainChannels;
    inputBuses[1].numChannels = 2;
    inputBuses[1].channelBuffers32 = sideChainChannels;

    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputChannels;

    // This object lives on the stack for exactly one process call, which its do-nothing reference
    // counting relies on.
    Vst3ParameterChanges parameterChanges (changes);

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = inputBuses;
    data.outputs = &outputBus;
    data.inputParameterChanges = &parameterChanges;

    if (processor->process (data) != kResultOk)
        return false;

    for (int channel = 0; channel < 2; ++channel)
        audio.copyFrom (channel, startSample, output, channel, 0, numSamples);

    return true;
}

void Vst3TestHost::stop()
{
    // Calling stop twice, or without a successful start, does nothing, which lets the destructor
    // call it unconditionally.
    if (! processing)
        return;

    processor->setProcessing (false);
    component->setActive (false);
    processing = false;
}

juce::String Vst3TestHost::toString (const Vst::String128 text)
{
    // String128 holds 16-bit characters, read as UTF-16 up to the terminating zero.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
