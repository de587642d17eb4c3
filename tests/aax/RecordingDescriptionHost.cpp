/*
 * Implements the recording description host: each call from the plug-in is stored in a field that
 * the tests read back, and some calls also consult the fault table so a test can make them fail.
 * Descriptors handed to the plug-in are owned by whatever created them, and the plug-in's later
 * add calls store plain pointers back to them.
 */
#include "RecordingDescriptionHost.h"

KvAaxResult RecordingDescriptionHost::fault (const std::string& call)
{
    // Only calls that pass their name here can be made to fail. A function registered under that
    // name in faults.inCall runs, and its result or exception becomes the call's; for example, a
    // function under "addName" that returns an error makes every addName fail after the name is
    // recorded.
    const auto found = faults.inCall.find (call);
    return found != faults.inCall.end() ? found->second() : kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::PropertyMap::addProperty (uint32_t property, int32_t value)
{
    entries.emplace_back (property, value);
    return kvAaxOk;
}

KvAaxPropertyMap* RecordingDescriptionHost::Component::newPropertyMap()
{
    // Owned by the component that made it, so the pointer the plug-in holds stays valid as long as
    // the component does.
    maps.push_back (std::make_unique<PropertyMap>());
    return maps.back().get();
}

KvAaxResult RecordingDescriptionHost::Component::addAudioInput()
{
    // The count rises before the fault is consulted, so the input is recorded even when the call
    // then fails.
    ++audioInputs;
    return owner.fault ("addAudioInput");
}

KvAaxResult RecordingDescriptionHost::Component::addAudioOutput()
{
    ++audioOutputs;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::Component::addSideChainInput()
{
    ++sideChainInputs;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::Component::addMidiNode (int32_t, const char*)
{
    ++midiNodes;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::Component::addMeters (const uint32_t*, uint32_t count)
{
    meters += (int) count;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::Component::addAuxOutputStem (int32_t, const char*)
{
    ++auxOutputs;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::Component::addProcessing (KvAaxPropertyMap* properties)
{
    // The cast relies on the map having come from newPropertyMap on this host; only the last map
    // passed is kept.
    processing = static_cast<const PropertyMap*> (properties);
    return kvAaxOk;
}

KvAaxComponentDescriptor* RecordingDescriptionHost::Effect::newComponentDescriptor()
{
    // With noComponentDescriptor set, the plug-in is refused a descriptor and gets null.
    if (owner.faults.noComponentDescriptor)
        return nullptr;

    made.push_back (std::make_unique<Component> (owner));
    return made.back().get();
}

KvAaxResult RecordingDescriptionHost::Effect::addComponent (KvAaxComponentDescriptor* component)
{
    // Stored without ownership, since made keeps the object alive; it is recorded before the fault
    // check.
    components.push_back (static_cast<const Component*> (component));
    return owner.fault ("addComponent");
}

KvAaxResult RecordingDescriptionHost::Effect::addName (const char* name)
{
    names.emplace_back (name);
    return owner.fault ("addName");
}

KvAaxResult RecordingDescriptionHost::Effect::addCategory (uint32_t category)
{
    categories.push_back (category);
    return owner.fault ("addCategory");
}

KvAaxResult RecordingDescriptionHost::Effect::addMeterDescription (uint32_t, const char*)
{
    ++meterDescriptions;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::Effect::setParametersFactory (KvAaxCreateParametersFunction function)
{
    createParameters = function;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::Effect::setGuiFactory (KvAaxCreateGuiFunction function)
{
    createGui = function;
    return kvAaxOk;
}

bool RecordingDescriptionHost::StemSupport::describes (int32_t stemFormat, bool* supported) const
{
    const auto found = formats.find (stemFormat);

    // An unlisted format is not described and leaves supported untouched; a listed one writes
    // whether it is supported.
    if (found == formats.end())
        return false;

    *supported = found->second;
    return true;
}

// Null unless a test has created stemSupport.
const KvAaxStemFormatSupport* RecordingDescriptionHost::stemFormatSupport() { return stemSupport.get(); }

KvAaxEffectDescriptor* RecordingDescriptionHost::newEffectDescriptor()
{
    if (faults.noEffectDescriptor)
        return nullptr;

    made.push_back (std::make_unique<Effect> (*this));
    return made.back().get();
}

KvAaxResult RecordingDescriptionHost::addEffect (const char* effectIdentifier, KvAaxEffectDescriptor* descriptor)
{
    // The identifier is copied into a string, and the descriptor is kept as a plain pointer owned
    // by made.
    effects.emplace_back (effectIdentifier, static_cast<const Effect*> (descriptor));
    return fault ("addEffect");
}

KvAaxResult RecordingDescriptionHost::setManufacturerName (const char* name)
{
    manufacturerName = name;
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::addPackageName (const char* name)
{
    packageNames.emplace_back (name);
    return kvAaxOk;
}

KvAaxResult RecordingDescriptionHost::setPackageVersion (uint32_t version)
{
    packageVersion = version;
    return fault ("setPackageVersion");
}

// noDefinition makes the host withhold the definition and answer null.
KvAaxPluginDefinition* RecordingDescriptionHost::pluginDefinition() { return faults.noDefinition ? nullptr : definition(); }

KvAaxPluginDefinition* RecordingDescriptionHost::definition() const noexcept
{
    // Any address the plug-in can only have got from this host will do.
    return reinterpret_cast<KvAaxPluginDefinition*> (const_cast<int*> (&definitionRecord));
}
