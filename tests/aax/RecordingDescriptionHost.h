/*
 * Declares the recording description host along with the descriptor, property map and stem support
 * objects it hands the plug-in during registration. Each nested type records the calls made on it
 * in public fields. Components and effects also hold a reference to their owning host, so
 * faultable calls can consult its fault table. Descriptors are owned by the made vectors of their
 * creator, while effects, components and processing keep non-owning pointers, so everything in the
 * record lives as long as the host.
 */
#pragma once

#include "KalvorenAaxInterface.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/**
    The host's side of ACFRegisterPlugin: keeps a record of everything the plug-in
    describes, and can be told to refuse or fail at chosen points.
*/
class RecordingDescriptionHost final : public KvAaxDescriptionHost
{
public:
    struct PropertyMap final : KvAaxPropertyMap
    {
        KvAaxResult addProperty (uint32_t property, int32_t value) override;
        /* Every property added, in order, duplicates included. */
        std::vector<std::pair<uint32_t, int32_t>> entries;
    };

    struct Component final : KvAaxComponentDescriptor
    {
        explicit Component (RecordingDescriptionHost& ownerHost)
            : owner (ownerHost)
        {
        }

        KvAaxPropertyMap* newPropertyMap() override;
        KvAaxResult addAudioInput() override;
        KvAaxResult addAudioOutput() override;
        KvAaxResult addSideChainInput() override;
        KvAaxResult addMidiNode (int32_t, const char*) override;
        KvAaxResult addMeters (const uint32_t*, uint32_t count) override;
        KvAaxResult addAuxOutputStem (int32_t, const char*) override;
        KvAaxResult addProcessing (KvAaxPropertyMap*) override;

        /* Reference back to the host, whose lifetime must cover the component's. */
        RecordingDescriptionHost& owner;
        /* Counts of each kind of call, except meters, which adds up the counts passed rather than
           the calls. */
        int audioInputs = 0, audioOutputs = 0, sideChainInputs = 0, midiNodes = 0, meters = 0, auxOutputs = 0;
        /* The last map passed to addProcessing; it is owned by maps. */
        const PropertyMap* processing = nullptr;
        std::vector<std::unique_ptr<PropertyMap>> maps;
    };

    struct Effect final : KvAaxEffectDescriptor
    {
        explicit Effect (RecordingDescriptionHost& ownerHost)
            : owner (ownerHost)
        {
        }

        KvAaxComponentDescriptor* newComponentDescriptor() override;
        KvAaxResult addComponent (KvAaxComponentDescriptor*) override;
        KvAaxResult addName (const char*) override;
        KvAaxResult addCategory (uint32_t) override;
        KvAaxResult addMeterDescription (uint32_t, const char*) override;
        KvAaxResult setParametersFactory (KvAaxCreateParametersFunction) override;
        KvAaxResult setGuiFactory (KvAaxCreateGuiFunction) override;

        RecordingDescriptionHost& owner;
        std::vector<std::string> names;
        std::vector<uint32_t> categories;
        int meterDescriptions = 0;
        /* Null until the plug-in calls setParametersFactory; AaxTestHost checks it before making
           instances. */
        KvAaxCreateParametersFunction createParameters = nullptr;
        KvAaxCreateGuiFunction createGui = nullptr;
        /* Owns every component descriptor handed out, whether added or not; components lists only
           those passed to addComponent, in order. */
        std::vector<std::unique_ptr<Component>> made;
        std::vector<const Component*> components;
    };

    struct StemSupport final : KvAaxStemFormatSupport
    {
        bool describes (int32_t stemFormat, bool* supported) const override;
        /* The formats the host describes, each mapped to whether it is supported; a format absent
           here is undescribed. */
        std::map<int32_t, bool> formats;
    };

    /** Points at which the host refuses or fails; each is off by default. */
    struct Faults
    {
        /* Makes newEffectDescriptor answer null. */
        bool noEffectDescriptor = false;
        /* Makes each effect's newComponentDescriptor answer null. */
        bool noComponentDescriptor = false;
        /* Makes pluginDefinition answer null. */
        bool noDefinition = false;
        /** Runs inside the named call; may return a failed result or throw. */
        std::map<std::string, std::function<KvAaxResult()>> inCall;
    };

    const KvAaxStemFormatSupport* stemFormatSupport() override;
    KvAaxEffectDescriptor* newEffectDescriptor() override;
    KvAaxResult addEffect (const char* effectIdentifier, KvAaxEffectDescriptor*) override;
    KvAaxResult setManufacturerName (const char*) override;
    KvAaxResult addPackageName (const char*) override;
    KvAaxResult setPackageVersion (uint32_t) override;
    KvAaxPluginDefinition* pluginDefinition() override;

    /** The definition this host hands out. */
    KvAaxPluginDefinition* definition() const noexcept;

    Faults faults;
    /** Null: the host says nothing about stem formats. */
    std::unique_ptr<StemSupport> stemSupport;

    /* Owns every effect descriptor made; effects pairs each added descriptor with its identifier,
       in the order added. */
    std::vector<std::unique_ptr<Effect>> made;
    std::vector<std::pair<std::string, const Effect*>> effects;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    /* The value setPackageVersion last received, zero before any call. */
    uint32_t packageVersion = 0;

private:
    KvAaxResult fault (const std::string& call);
    /* Only its address is used, as the definition the host hands out. */
    int definitionRecord = 0;
};
