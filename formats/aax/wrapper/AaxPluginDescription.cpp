/*
 * Describes the effect to the host when it registers the plug-in. A processor is created only for
 * this; for each pair of input and output stem formats the host accepts, a full bus layout is
 * built and tested against it. Each accepted pair becomes one component carrying its IDs, stem
 * formats and an optional side-chain. Refusals from the host are raised as AaxResultError through
 * check, so describe returns normally only when every step succeeded.
 */
#include "AaxPluginDescription.h"

#include "AaxEditorWrapper.h"
#include "AaxProcessorWrapper.h"
#include "AaxResultError.h"
#include "AaxStemFormats.h"
#include "KalvorenAaxIdentity.h"

#include <optional>

namespace AaxPluginDescription
{
namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

/** The full layout for a main configuration, with the side-chain mono where the processor takes it. */
std::optional<Layout>
    layoutForMains (const juce::AudioProcessor& processor, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    Layout layout;

    // Every bus past the first starts disabled, so only the main pair is being tested.
    for (int bus = 0; bus < processor.getBusCount (true); ++bus)
        layout.inputBuses.add (bus == 0 ? input : juce::AudioChannelSet::disabled());

    for (int bus = 0; bus < processor.getBusCount (false); ++bus)
        layout.outputBuses.add (bus == 0 ? output : juce::AudioChannelSet::disabled());

    // A mono second input is tried first as a side-chain. If the processor refuses it, the plain
    // layout is tried, and a pair that fits neither is skipped by the caller.
    if (layout.inputBuses.size() > 1)
    {
        auto withSideChain = layout;
        withSideChain.inputBuses.getReference (1) = juce::AudioChannelSet::mono();

        if (processor.checkBusesLayoutSupported (withSideChain))
            return withSideChain;
    }

    if (processor.checkBusesLayoutSupported (layout))
        return layout;

    return std::nullopt;
}

void describeComponent (KvAaxComponentDescriptor& component, const juce::AudioProcessor& processor, const Layout& layout)
{
    using namespace KalvorenAaxIdentity;
    const auto input = layout.getMainInputChannelSet();
    const auto output = layout.getMainOutputChannelSet();
    // A side-chain counts only when layoutForMains enabled bus 1 as mono.
    const bool hasSideChain = layout.inputBuses.size() > 1 && layout.getChannelSet (true, 1) == juce::AudioChannelSet::mono();

    AaxResultError::check (component.addAudioInput());
    AaxResultError::check (component.addAudioOutput());

    // One property map per component carries every property below, and addProcessing hands it over
    // at the end.
    auto* properties = component.newPropertyMap();

    if (properties == nullptr)
        throw AaxResultError (kvAaxErrorNullObject);

    auto add = [properties] (uint32_t property, int32_t value) { AaxResultError::check (properties->addProperty (property, value)); };

    add (kvAaxPropertyManufacturerId, manufacturerId);
    add (kvAaxPropertyProductId, productId);
    add (kvAaxPropertyCanBypass, canBypass ? 1 : 0);
    add (kvAaxPropertyInputStemFormat, AaxStemFormats::stemFormatFor (input));
    add (kvAaxPropertyOutputStemFormat, AaxStemFormats::stemFormatFor (output));
    // The framework's ID scheme, so projects made with other builds of this plug-in still find it.
    add (kvAaxPropertyNativePluginId, processor.getAAXPluginIDForMainBusConfig (input, output, false));

    // The offline variant gets its own ID from the same scheme, with the offline flag set.
    if (describesOfflineVariant)
        add (kvAaxPropertyAudioSuitePluginId, processor.getAAXPluginIDForMainBusConfig (input, output, true));

    add (kvAaxPropertyMultiMono, supportsMultiMono ? 1 : 0);

    if (hasSideChain)
    {
        AaxResultError::check (component.addSideChainInput());
        add (kvAaxPropertySideChainInput, 1);
    }

    AaxResultError::check (component.addProcessing (properties));
}

void describeEffect (KvAaxEffectDescriptor& descriptor, const KvAaxStemFormatSupport* stemSupport)
{
    // This processor is only used to read names and test layouts, and it is destroyed when
    // describing ends.
    const auto processor = AaxProcessorWrapper::createProcessor();

    auto names = processor->getAlternateDisplayNames();
    // The identity name goes first, and removeDuplicates keeps the first of any repeats, so an
    // alternate name equal to it is dropped.
    names.insert (0, KalvorenAaxIdentity::name);
    names.removeDuplicates (false);

    for (const auto& name : names)
        AaxResultError::check (descriptor.addName (name.toRawUTF8()));

    AaxResultError::check (descriptor.addCategory (KalvorenAaxIdentity::category));
    AaxResultError::check (descriptor.setGuiFactory (&AaxEditorWrapper::create));
    AaxResultError::check (descriptor.setParametersFactory (&AaxProcessorWrapper::create));

    // Every input format is paired with every output format, so with three formats the host
    // accepts, up to nine components are added.
    for (const auto& input : AaxStemFormats::all())
    {
        for (const auto& output : AaxStemFormats::all())
        {
            if (! AaxStemFormats::hostSupports (input.stemFormat, stemSupport)
                || ! AaxStemFormats::hostSupports (output.stemFormat, stemSupport))
                continue;

            const auto layout = layoutForMains (*processor, input.channels, output.channels);

            if (! layout.has_value())
                continue;

            auto* component = descriptor.newComponentDescriptor();

            if (component == nullptr)
                throw AaxResultError (kvAaxErrorNullObject);

            describeComponent (*component, *processor, *layout);
            AaxResultError::check (descriptor.addComponent (component));
        }
    }
}
} // namespace

KvAaxResult describe (KvAaxDescriptionHost& host)
{
    // JUCE must be initialised for the processor that describeEffect creates.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto* stemSupport = host.stemFormatSupport();
    auto* descriptor = host.newEffectDescriptor();

    if (descriptor == nullptr)
        return kvAaxErrorNullObject;

    describeEffect (*descriptor, stemSupport);

    // The effect is added only after all of its components have been described.
    AaxResultError::check (host.addEffect (KalvorenAaxIdentity::effectIdentifier, descriptor));
    AaxResultError::check (host.setManufacturerName (KalvorenAaxIdentity::manufacturerName));
    AaxResultError::check (host.addPackageName (KalvorenAaxIdentity::description));
    AaxResultError::check (host.addPackageName (KalvorenAaxIdentity::name));
    AaxResultError::check (host.setPackageVersion (KalvorenAaxIdentity::versionCode));
    return kvAaxOk;
}
} // namespace AaxPluginDescription
