/*
 * Tests how the module describes the plug-in to a RecordingDescriptionHost, which records every
 * call the description makes. It covers the entry points the library exports, and the effect's
 * identity, names and category. It covers the two components with their property lists, which
 * stems are described for each host's stated support, and how failures and missing host objects
 * are reported. canUnloadNow serves as a count of live objects. Its 0 after a description,
 * successful or failed, shows that nothing the description created outlives it.
 */
#include <gtest/gtest.h>

#include "AaxTestHost.h"

#include <stdexcept>

namespace
{
using Properties = std::vector<std::pair<uint32_t, int32_t>>;

// The recorder keeps the entries in the order the description adds them, and EXPECT_EQ compares
// whole vectors, so both the values and their order are fixed. The two stem entries take the same
// stem, and only the stem and the two IDs differ between components.
Properties expectedProperties (int32_t stem, int32_t nativeId, int32_t audioSuiteId)
{
    return { { 11, 0x4D616E75 }, { 12, 0x56726B70 },   { 60, 1 },  { 51, stem }, { 52, stem },
             { 13, nativeId },   { 14, audioSuiteId }, { 304, 1 }, { 116, 1 } };
}

// Collects the input stem of each component in component order; a stem the host refused has no
// component.
std::vector<int32_t> describedStems (const RecordingDescriptionHost::Effect& effect)
{
    std::vector<int32_t> stems;

    for (const auto* component : effect.components)
        for (const auto& [property, value] : component->processing->entries)
            if (property == kvAaxPropertyInputStemFormat)
                stems.push_back (value);

    return stems;
}
} // namespace

TEST (AaxDescription, OnlyTheSevenEntryPointsAreExported)
{
    const auto* module = AaxTestModule::get();
    ASSERT_NE (module, nullptr);

    // The library's own copy of the framework and the processor stay inside it.
    EXPECT_EQ (module->exportedSymbol ("createPluginFilter"), nullptr);
    // The mangled C++ names are checked as well as the plain one, so a symbol leaking with C++
    // linkage would also fail.
    EXPECT_EQ (module->exportedSymbol ("_Z18createPluginFilterv"), nullptr);
    EXPECT_EQ (module->exportedSymbol ("_ZN4juce14AudioProcessorD2Ev"), nullptr);

    uint64_t version = 0;
    EXPECT_EQ (module->getSdkVersion (&version), kvAaxOk);
    EXPECT_EQ (version, kvAaxInterfaceVersion);
    // A null version pointer is refused.
    EXPECT_EQ (module->getSdkVersion (nullptr), kvAaxErrorNullObject);
}

TEST (AaxDescription, RegistersTheEffectWithItsIdentity)
{
    AaxTestHost host;
    ASSERT_EQ (host.registerPlugin(), kvAaxOk);

    // registerPlugin stores the definition pointer the module handed back, which must be the
    // host's own.
    EXPECT_EQ (host.definition, host.description.definition());
    ASSERT_EQ (host.description.effects.size(), 1u);
    EXPECT_EQ (host.description.effects[0].first, "com.varne-audio.Kalvoren");
    EXPECT_EQ (host.description.manufacturerName, "VARNE-AUDIO");
    EXPECT_EQ (host.description.packageNames, (std::vector<std::string> { "Kalvoren", "Kalvoren" }));
    EXPECT_EQ (host.description.packageVersion, 0x00010100u);

    const auto& effect = *host.effect();
    EXPECT_EQ (effect.names, std::vector<std::string> { "Kalvoren" });
    EXPECT_EQ (effect.categories, std::vector<uint32_t> { 0x00000002u });
    EXPECT_EQ (effect.meterDescriptions, 0);
    EXPECT_NE (effect.createParameters, nullptr);
    EXPECT_NE (effect.createGui, nullptr);

    // The description's processor is temporary.
    EXPECT_EQ (host.module->canUnloadNow (nullptr), 0);
}

TEST (AaxDescription, DescribesMonoAndStereoWithAMonoSideChain)
{
    AaxTestHost host;
    ASSERT_EQ (host.registerPlugin(), kvAaxOk);
    const auto& effect = *host.effect();
    ASSERT_EQ (effect.components.size(), 2u);

    // The first list is for the mono component and the second for the stereo component.
    const Properties expected[] = { expectedProperties (0x00000001, 0x6A636262, 0x6A796262),
                                    expectedProperties (0x00010002, 0x6A636363, 0x6A796363) };

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto& component = *effect.components[i];
        ASSERT_NE (component.processing, nullptr);
        EXPECT_EQ (component.processing->entries, expected[i]);
        // Each component has one audio input, one output and one side-chain input, and no MIDI,
        // meters or aux outputs.
        EXPECT_EQ (component.audioInputs, 1);
        EXPECT_EQ (component.audioOutputs, 1);
        EXPECT_EQ (component.sideChainInputs, 1);
        EXPECT_EQ (component.midiNodes, 0);
        EXPECT_EQ (component.meters, 0);
        EXPECT_EQ (component.auxOutputs, 0);
    }
}

TEST (AaxDescription, DescribesOnlyWhatTheHostSupports)
{
    struct Case
    {
        const char* what;
        std::map<int32_t, bool> says;
        std::vector<int32_t> stems;
    };

    // Each case gives the host's answer per stem format. The last case answers only for an
    // unrelated format, and both stems are still described, so a format the host says nothing
    // about counts as supported.
    const Case cases[] = {
        { "mono refused", { { kvAaxStemMono, false } }, { kvAaxStemStereo } },
        { "stereo refused", { { kvAaxStemStereo, false } }, { kvAaxStemMono } },
        { "both refused", { { kvAaxStemMono, false }, { kvAaxStemStereo, false } }, {} },
        { "says nothing about these", { { KALVOREN_AAX_STEM_FORMAT (6, 6), true } }, { kvAaxStemMono, kvAaxStemStereo } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AaxTestHost host;
        // Installed before registerPlugin; the earlier tests, which install none, get both stems.
        host.description.stemSupport = std::make_unique<RecordingDescriptionHost::StemSupport>();
        host.description.stemSupport->formats = c.says;
        ASSERT_EQ (host.registerPlugin(), kvAaxOk);
        EXPECT_EQ (describedStems (*host.effect()), c.stems);
    }
}

TEST (AaxDescription, FailuresAreReportedAsTheirResults)
{
    struct Case
    {
        const char* what;
        std::function<void (RecordingDescriptionHost&)> arrange;
        KvAaxResult expected;
    };

    // A missing host object gives NullObject, and a code the host returns is passed back
    // unchanged. An exception of any type, even a thrown int, becomes Unexpected.
    const Case cases[] = {
        { "no effect descriptor", [] (auto& h) { h.faults.noEffectDescriptor = true; }, kvAaxErrorNullObject },
        { "no plug-in definition", [] (auto& h) { h.faults.noDefinition = true; }, kvAaxErrorNullObject },
        { "no component descriptor", [] (auto& h) { h.faults.noComponentDescriptor = true; }, kvAaxErrorNullObject },
        { "name refused", [] (auto& h) { h.faults.inCall["addName"] = [] { return (KvAaxResult) -20015; }; }, -20015 },
        { "component refused",
          [] (auto& h) { h.faults.inCall["addComponent"] = [] { return (KvAaxResult) kvAaxErrorUnimplemented; }; },
          kvAaxErrorUnimplemented },
        { "effect refused", [] (auto& h) { h.faults.inCall["addEffect"] = [] { return (KvAaxResult) -20012; }; }, -20012 },
        { "version refused", [] (auto& h) { h.faults.inCall["setPackageVersion"] = [] { return (KvAaxResult) -20011; }; }, -20011 },
        { "host throws",
          [] (auto& h) { h.faults.inCall["addCategory"] = []() -> KvAaxResult { throw std::runtime_error ("host fault"); }; },
          kvAaxErrorUnexpected },
        { "host throws a number",
          [] (auto& h) { h.faults.inCall["addAudioInput"] = []() -> KvAaxResult { throw 42; }; },
          kvAaxErrorUnexpected },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AaxTestHost host;
        c.arrange (host.description);
        // The definition is set beforehand so that its being null afterwards shows the failure
        // cleared it.
        host.definition = host.description.definition();
        EXPECT_EQ (host.registerPlugin(), c.expected);
        EXPECT_EQ (host.definition, nullptr);
        // Nothing the failed description made is left alive.
        EXPECT_EQ (host.module->canUnloadNow (nullptr), 0);
    }
}

TEST (AaxDescription, RefusesMissingHostObjectsAndGivesNoFactory)
{
    const auto* module = AaxTestModule::get();
    ASSERT_NE (module, nullptr);
    RecordingDescriptionHost description;
    KvAaxPluginDefinition* definition = nullptr;

    // Either null argument is refused before anything is added to the description.
    EXPECT_EQ (module->registerPlugin (nullptr, &definition), kvAaxErrorNullObject);
    EXPECT_EQ (module->registerPlugin (&description, nullptr), kvAaxErrorNullObject);
    EXPECT_TRUE (description.effects.empty());

    const KvAaxClassId anyClass {};
    // Non-null beforehand, so that the null afterwards shows the call cleared it.
    void* factory = &description;
    EXPECT_EQ (module->getClassFactory (nullptr, &anyClass, &anyClass, &factory), kvAaxErrorUnimplemented);
    EXPECT_EQ (factory, nullptr);
    EXPECT_EQ (module->getClassFactory (nullptr, nullptr, nullptr, nullptr), kvAaxErrorUnimplemented);

    void* component = &description;
    // Component registration reports success but hands back no component.
    EXPECT_EQ (module->registerComponent (&description, 0, &component), kvAaxOk);
    EXPECT_EQ (component, nullptr);
}
