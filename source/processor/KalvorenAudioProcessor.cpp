#include "KalvorenAudioProcessor.h"

#include "SavedStateBlock.h"
#include "editor/KalvorenAudioProcessorEditor.h"

#include <cmath>

namespace
{
// Five-digit approximations of the meter's dB marks, from -100 dB up to +3 dB.
constexpr double meterThresholds[] = { 0.00001, 0.00398, 0.01584, 0.06309, 0.12589, 0.25118, 0.35481, 0.50118, 0.70794, 1.0, 1.41253 };

/** Reads a saved number as JUCE's decimal parsing does. That parser overflows an int on
    an exponent of ten or more digits; such an exponent means infinity or zero either way,
    so it is shortened to one that says the same before the text is parsed.
*/
double parseSavedNumber (const juce::String& text)
{
    constexpr int longestExponentDigits = 6;
    auto number = text;

    for (int i = 1; i < number.length(); ++i)
    {
        if ((number[i] != 'e' && number[i] != 'E') || ! (juce::CharacterFunctions::isDigit (number[i - 1]) || number[i - 1] == '.'))
            continue;

        int start = i + 1;

        if (number[start] == '+' || number[start] == '-')
            ++start;

        while (number[start] == '0')
            ++start;

        int end = start;

        while (juce::CharacterFunctions::isDigit (number[end]))
            ++end;

        if (end - start > longestExponentDigits)
            number = number.replaceSection (start, end - start, juce::String::repeatedString ("9", longestExponentDigits));

        break;
    }

    return number.getDoubleValue();
}

TrimEngine::DecibelRange decibelRangeOf (const ParameterInfo& info) { return { info.unitMinimum, info.unitMaximum }; }

/** The engine learns what Level and Sense mean from the parameter table, through the processor. */
const TrimEngine::Scales engineScales { decibelRangeOf (ParameterTable::level), decibelRangeOf (ParameterTable::sense) };
} // namespace

KalvorenAudioProcessor::KalvorenAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
{
    const auto& enable = ParameterTable::enable;
    enableParameter = new juce::AudioParameterBool (juce::ParameterID { enable.id }, enable.name, enable.defaultValue >= 0.5f);
    addParameter (enableParameter);

    levelParameter = addFloatParameter (ParameterTable::level);
    senseParameter = addFloatParameter (ParameterTable::sense);
    amountParameter = addFloatParameter (ParameterTable::amount);
    sideChainParameter = addFloatParameter (ParameterTable::sideChain);
}

KalvorenAudioProcessor::~KalvorenAudioProcessor() = default;

juce::AudioParameterFloat* KalvorenAudioProcessor::addFloatParameter (const ParameterInfo& info)
{
    auto* parameter = new juce::AudioParameterFloat (juce::ParameterID { info.id }, info.name, 0.0f, 1.0f, info.defaultValue);

    // The finer step replaces the constructor's 0.01 step afterwards, so values snap to
    // 0.001 while the value text keeps the two decimals chosen at construction.
    parameter->range = juce::NormalisableRange<float> (0.0f, 1.0f, ParameterTable::valueStep, 1.0f);
    addParameter (parameter);
    return parameter;
}

const juce::String KalvorenAudioProcessor::getName() const { return "Kalvoren"; }

void KalvorenAudioProcessor::prepareToPlay (double sampleRate, int) { engine.prepare (sampleRate, engineScales); }

void KalvorenAudioProcessor::releaseResources() {}

void KalvorenAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer); }

void KalvorenAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { process (buffer); }

// Single-precision blocks are widened on their way into the engine and rounded to the
// nearest float on the way out, and the meters take the peaks of the double results: the
// same outcome as running a double copy of the block, without the copy.
template <typename Sample>
void KalvorenAudioProcessor::process (juce::AudioBuffer<Sample>& buffer)
{
    if (! enableParameter->get())
        return;

    juce::ScopedNoDenormals noDenormals;

    // Bus channel counts are clamped to the buffer, so a host that hands over fewer
    // channels than its layout promised cannot make us read past the channel array.
    const int bufferChannels = buffer.getNumChannels();
    const int mainBusChannels = getChannelCountOfBus (true, 0);
    const int mainChannels = juce::jmin (mainBusChannels, bufferChannels);
    const int sideChainChannels =
        getBusCount (true) > 1 ? juce::jlimit (0, juce::jmax (0, bufferChannels - mainBusChannels), getChannelCountOfBus (true, 1)) : 0;

    if (mainChannels < 1)
        return;

    const bool stereo = mainChannels >= 2 && getTotalNumOutputChannels() >= 2;
    TrimEngine::Channels<Sample> channels;
    channels.left = buffer.getWritePointer (0);
    channels.right = stereo ? buffer.getWritePointer (1) : nullptr;
    channels.sideLeft = sideChainChannels > 0 ? buffer.getReadPointer (mainBusChannels) : nullptr;
    channels.sideRight = sideChainChannels > 1 ? buffer.getReadPointer (mainBusChannels + 1) : nullptr;

    // Hosts automate from other threads, so the parameters are read afresh for every frame.
    // The lambda holds the parameters themselves: each value is an atomic, whose reading
    // would otherwise make the compiler fetch the pointers from this object again every frame.
    const auto peaks = engine.processBlock (
        channels,
        buffer.getNumSamples(),
        [level = levelParameter, sense = senseParameter, amount = amountParameter, sideChain = sideChainParameter] (int) {
            return TrimEngine::Parameters { level->get(), sense->get(), amount->get(), sideChain->get() };
        });

    meterLeft.store (meterSegments (peaks.left), std::memory_order_relaxed);
    meterRight.store (stereo ? meterSegments (peaks.right) : 0, std::memory_order_relaxed);
}

int KalvorenAudioProcessor::meterSegments (double peakMagnitude) noexcept
{
    int segments = 0;

    // A NaN fails every comparison and so reads as no signal.
    for (double threshold : meterThresholds)
        if (peakMagnitude >= threshold)
            ++segments;

    return segments;
}

double KalvorenAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KalvorenAudioProcessor::acceptsMidi() const { return false; }
bool KalvorenAudioProcessor::producesMidi() const { return false; }
bool KalvorenAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KalvorenAudioProcessor::createEditor() { return new KalvorenAudioProcessorEditor (*this); }
bool KalvorenAudioProcessor::hasEditor() const { return true; }

int KalvorenAudioProcessor::getNumPrograms() { return 1; }
int KalvorenAudioProcessor::getCurrentProgram() { return 0; }
void KalvorenAudioProcessor::setCurrentProgram (int) {}
const juce::String KalvorenAudioProcessor::getProgramName (int) { return {}; }
void KalvorenAudioProcessor::changeProgramName (int, const juce::String&) {}

std::array<std::pair<juce::AudioParameterFloat*, const char*>, 4> KalvorenAudioProcessor::savedFloatParameters() const
{
    return { { { levelParameter, ParameterTable::level.savedAttribute },
               { senseParameter, ParameterTable::sense.savedAttribute },
               { amountParameter, ParameterTable::amount.savedAttribute },
               { sideChainParameter, ParameterTable::sideChain.savedAttribute } } };
}

void KalvorenAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);
    xml.setAttribute (ParameterTable::enable.savedAttribute, enableParameter->get() ? 1 : 0);

    for (const auto& [parameter, attribute] : savedFloatParameters())
        xml.setAttribute (attribute, (double) parameter->get());
    copyXmlToBinary (xml, destData);
}

void KalvorenAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    const auto xml = SavedStateBlock::readRootElement (data, (size_t) sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateTag))
        return;

    const auto savedValue = [&xml] (const char* attribute, double currentValue)
    {
        const double saved = xml->hasAttribute (attribute) ? parseSavedNumber (xml->getStringAttribute (attribute)) : currentValue;

        // A NaN would slip through the parameter's range limit, so it keeps the current value.
        return std::isnan (saved) ? currentValue : saved;
    };

    // The switch stores whatever number it is given, so it gets a clean 0 or 1: a host
    // must never read a normalised value such as 5 back from it.
    const bool enable = savedValue (ParameterTable::enable.savedAttribute, enableParameter->get() ? 1.0 : 0.0) >= 0.5;
    enableParameter->setValueNotifyingHost (enable ? 1.0f : 0.0f);

    for (const auto& [parameter, attribute] : savedFloatParameters())
        parameter->setValueNotifyingHost (static_cast<float> (savedValue (attribute, parameter->get())));
}

bool KalvorenAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // The side-chain may be any layout, or disabled.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KalvorenAudioProcessor(); }
