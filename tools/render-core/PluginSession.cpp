#include "PluginSession.h"

#include "ParameterScale.h"
#include "processor/SavedStateBlock.h"

// JUCE's own speaker-arrangement helpers, over the project's VST 2.4 declarations, so a
// plug-in with a side-chain bus can be asked for its mono layout as a DAW asks for it.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

#include <juce_audio_processors/format_types/juce_VSTCommon.h>

PluginSession::PluginSession (std::unique_ptr<juce::AudioPluginInstance> instanceToUse)
    : instance (std::move (instanceToUse))
{
}

PluginSession::~PluginSession()
{
    if (prepared)
        instance->releaseResources();
}

std::unique_ptr<PluginSession> PluginSession::load (const juce::File& plugin, double sampleRate, int blockSize, juce::String& error)
{
    juce::VSTPluginFormat format;

    if (! format.fileMightContainThisPluginType (plugin.getFullPathName()))
    {
        error = "not a VST2 plug-in file";
        return {};
    }

    juce::PluginDescription description;
    description.fileOrIdentifier = plugin.getFullPathName();
    description.pluginFormatName = format.getName();

    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        return {};

    return std::unique_ptr<PluginSession> (new PluginSession (std::move (instance)));
}

juce::String PluginSession::getDescription() const
{
    const auto description = instance->getPluginDescription();
    auto text = description.name;

    if (description.version.isNotEmpty())
        text << " " << description.version;

    if (description.manufacturerName.isNotEmpty())
        text << " by " << description.manufacturerName;

    return text;
}

juce::Result PluginSession::setMainChannels (int channels)
{
    jassert (! prepared);
    mainChannels = channels;
    monoOnStereo = false;

    if (channels == 2)
        return juce::Result::ok();

    if (channels != 1)
        return juce::Result::fail ("the plug-in takes mono or stereo, not " + juce::String (channels) + " channels");

    bool accepted = false;

    if (instance->getBusCount (true) <= 1 && instance->getBusCount (false) <= 1)
    {
        // A plug-in without a side-chain: JUCE's hosting negotiates the arrangement itself.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        accepted = instance->setBusesLayout (layout);
    }
    else
    {
        // JUCE's hosting keeps multi-bus VST2 plug-ins in their default layout, so ask the
        // plug-in directly; its main input and output become mono and the side-chain follows.
        juce::SpeakerMappings::VstSpeakerConfigurationHolder input (juce::AudioChannelSet::mono());
        juce::SpeakerMappings::VstSpeakerConfigurationHolder output (juce::AudioChannelSet::mono());
        accepted = juce::VSTPluginFormat::dispatcher (instance.get(),
                                                      Vst2::effSetSpeakerArrangement,
                                                      0,
                                                      (juce::pointer_sized_int) &input.get(),
                                                      const_cast<Vst2::VstSpeakerArrangement*> (&output.get()),
                                                      0.0f)
                   != 0;
    }

    monoOnStereo = ! accepted;
    return juce::Result::ok();
}

int PluginSession::getSideChainChannels() const
{
    if (instance->getBusCount (true) < 2)
        return 0;

    return instance->getTotalNumInputChannels() - instance->getChannelCountOfBus (true, 0);
}

int PluginSession::getBufferChannels() const
{
    return juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
}

juce::Result PluginSession::loadState (const juce::MemoryBlock& state)
{
    if (state.isEmpty())
        return juce::Result::fail ("the saved state is empty");

    if (state.getSize() >= 4 && juce::ByteOrder::bigEndianInt (state.getData()) == juce::ByteOrder::bigEndianInt ("CcnK"))
    {
        if (! juce::VSTPluginFormat::loadFromFXBFile (instance.get(), state.getData(), state.getSize()))
            return juce::Result::fail ("the preset file is damaged or belongs to another plug-in");

        return juce::Result::ok();
    }

    // A plug-in that saves its state in JUCE's XML envelope silently ignores any other block,
    // so a wrong file is caught here instead of rendering with unexpected settings.
    juce::MemoryBlock current;
    const bool usesChunks = juce::VSTPluginFormat::getChunkData (instance.get(), current, false);

    if (! usesChunks)
        return juce::Result::fail ("the plug-in does not take saved-state blocks");

    // The file is read through the same guard the plug-in applies, so that a hostile file
    // cannot harm the tool either.
    if (const auto currentXml = SavedStateBlock::readRootElement (current.getData(), current.getSize()))
    {
        const auto loadedXml = SavedStateBlock::readRootElement (state.getData(), state.getSize());

        if (loadedXml == nullptr || ! loadedXml->getTagName().equalsIgnoreCase (currentXml->getTagName()))
            return juce::Result::fail ("not a saved state of " + instance->getName());
    }

    if (state.getSize() > (size_t) std::numeric_limits<int>::max()
        || ! juce::VSTPluginFormat::setChunkData (instance.get(), state.getData(), (int) state.getSize(), false))
        return juce::Result::fail ("the plug-in refused the saved state");

    return juce::Result::ok();
}

juce::MemoryBlock PluginSession::saveState()
{
    juce::MemoryBlock state;
    juce::VSTPluginFormat::getChunkData (instance.get(), state, false);
    return state;
}

juce::AudioProcessorParameter* PluginSession::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (64).equalsIgnoreCase (name))
            return parameter;

    return nullptr;
}

juce::Result PluginSession::applyParameters (const std::vector<RenderSettings::ParameterValue>& values)
{
    for (const auto& value : values)
    {
        auto* parameter = findParameter (value.parameterName);
        const auto* scale = value.normalised ? nullptr : ParameterScale::forParameter (value.parameterName);

        // Values in dB or % belong to the parameters of those exact names; another plug-in's
        // look-alike ("Sidechain") takes a 0-to-1 value through --param instead.
        if (parameter == nullptr || (scale != nullptr && parameter->getName (64) != value.parameterName))
            return juce::Result::fail (instance->getName() + " has no parameter named " + value.parameterName
                                       + (value.normalised ? "" : " (use --param NAME=VALUE for its own parameters)"));

        const double normalised = scale != nullptr ? scale->toNormalised (value.value) : value.value;

        parameter->setValue ((float) normalised);

        // Values snap to the plug-in's step; anything further off means the plug-in did not take it.
        const double held = parameter->getValue();
        const double tolerance = juce::jmax (0.0006, parameter->isDiscrete() ? 0.5 / juce::jmax (1, parameter->getNumSteps() - 1) : 0.0);

        if (std::abs (held - normalised) > tolerance)
            return juce::Result::fail (instance->getName() + " holds " + juce::String (held, 3) + " for " + parameter->getName (64)
                                       + " after being set to " + juce::String (normalised, 3));
    }

    return juce::Result::ok();
}

std::vector<PluginSession::ParameterState> PluginSession::getParameterStates() const
{
    std::vector<ParameterState> states;

    for (auto* parameter : instance->getParameters())
        states.push_back ({ parameter->getName (64), (double) parameter->getValue(), parameter->getCurrentValueAsText().trim() });

    return states;
}

juce::StringArray PluginSession::describeParameters() const
{
    juce::StringArray lines;

    for (const auto& parameter : getParameterStates())
    {
        juce::String line = parameter.name.paddedRight (' ', 10) + " ";

        if (const auto* scale = ParameterScale::forParameter (parameter.name))
            line << scale->format (scale->fromNormalised (parameter.normalised)).paddedLeft (' ', 9) << "   ("
                 << juce::String (parameter.normalised, 3) << ", shown as " << parameter.text << ")";
        else
            line << parameter.text.paddedLeft (' ', 9) << "   (" << juce::String (parameter.normalised, 3) << ")";

        lines.add (line);
    }

    return lines;
}

void PluginSession::prepare (double sampleRate, int blockSize)
{
    // Offline rendering: the plug-in may hear that it need not keep up with real time.
    instance->setNonRealtime (true);
    instance->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void PluginSession::process (juce::AudioBuffer<float>& buffer)
{
    jassert (prepared && buffer.getNumChannels() == getBufferChannels());

    if (monoOnStereo && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    instance->processBlock (buffer, noMidi);
    noMidi.clear();
}
