/*
 * Checks what a host learns about the plug-in before any audio runs: the factory's vendor details
 * and its two classes with their fixed ids, the audio buses and their arrangements, the five
 * parameters plus the wrapper's bypass with their texts, and which bus layouts the processor
 * accepts. The factory test uses the static loader directly. Each fixture test gets a fresh
 * Vst3TestHost and stops in SetUp if that host failed to start. recordedAs writes each name a host
 * would show into the test report and returns the same text, so the text can be recorded and
 * compared in one expression.
 */
#include <gtest/gtest.h>

#include "Vst3TestHost.h"

#include <cstring>

using namespace Steinberg;

namespace
{
// The key is often a pointer into a temporary juce::String built by the caller. That temporary
// lives until the end of the caller's full expression, so the key stays valid for the whole call.
std::string recordedAs (const char* key, const juce::String& value)
{
    // Left in the suite's XML report, so a run shows what a host saw.
    ::testing::Test::RecordProperty (key, value.toStdString());
    return value.toStdString();
}

class Vst3Identity : public ::testing::Test
{
protected:
    // A fatal failure in SetUp stops the test before its body runs, so the bodies may dereference
    // the host's interfaces without checking them.
    void SetUp() override { ASSERT_TRUE (host.isRunning()); }

    Vst3TestHost host;
};
} // namespace

TEST (Vst3Factory, NamesTheVendorAndTheTwoClassesOfThePlugIn)
{
    auto* factory = Vst3TestHost::factory();
    ASSERT_NE (factory, nullptr);

    PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_EQ (recordedAs ("factoryVendor", factoryInfo.vendor), "VARNE-AUDIO");
    // The maker's site from the About panel; the maker has no e-mail address to give.
    EXPECT_EQ (recordedAs ("factoryUrl", factoryInfo.url), "https://www.varne-audio.com/");
    EXPECT_STREQ (factoryInfo.email, "");
    EXPECT_EQ (factoryInfo.flags, PFactoryInfo::kUnicode);

    void* answer = nullptr;
    // The plain factory pointer is kept for the whole run and never released. The IPluginFactory2
    // pointer gained through queryInterface carries its own reference, which the release at the
    // end gives back.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, &answer), kResultOk);
    auto* factory2 = static_cast<IPluginFactory2*> (answer);
    // Exactly two classes: the audio component and its edit controller.
    ASSERT_EQ (factory2->countClasses(), 2);

    // Hosts store these ids in projects: they derive from the manufacturer and plug-in codes
    // and are the same on every platform.
    const struct
    {
        const char* category;
        FUID classId;
    } expected[] = {
        { kVstAudioEffectClass, FUID (0xABCDEF01, 0x9182FAEB, 0x4D616E75, 0x56726B70) },
        { kVstComponentControllerClass, FUID (0xABCDEF01, 0x1234ABCD, 0x4D616E75, 0x56726B70) },
    };

    // Class index i is compared with expected[i], so the order in which the factory lists the
    // classes is checked too: the processor at 0 and the controller at 1.
    for (int32 i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].category);
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        // Gives each class its own report keys, for example class0Name and class1Name.
        const auto prefix = juce::String ("class") + juce::String (i);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_EQ (FUID::fromTUID (info.cid), expected[i].classId);
        EXPECT_EQ (recordedAs ((prefix + "Name").toRawUTF8(), info.name), "Kalvoren");
        EXPECT_EQ (recordedAs ((prefix + "Vendor").toRawUTF8(), info.vendor), "VARNE-AUDIO");
        EXPECT_EQ (recordedAs ((prefix + "Version").toRawUTF8(), info.version), "1.1.0");
        EXPECT_EQ (recordedAs ((prefix + "Category").toRawUTF8(), info.subCategories), "Fx");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        // Only the prefix is fixed, so any 3.x SDK the module was built with passes.
        EXPECT_TRUE (juce::String (recordedAs ((prefix + "SdkVersion").toRawUTF8(), info.sdkVersion)).startsWith ("VST 3."))
            << info.sdkVersion;
    }

    factory2->release();
}

TEST_F (Vst3Identity, StereoMainBusesAndAStereoSideChainThatIsActiveByDefault)
{
    auto& component = host.audioComponent();
    // Two audio inputs: the main input at index 0 and the side chain at index 1. There are no
    // event buses in either direction.
    ASSERT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 2);
    ASSERT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    const struct
    {
        Vst::BusDirection direction;
        int32 index;
        const char* name;
        Vst::BusType type;
    } buses[] = {
        { Vst::kInput, 0, "Input", Vst::kMain },
        { Vst::kInput, 1, "Sidechain", Vst::kAux },
        { Vst::kOutput, 0, "Output", Vst::kMain },
    };

    for (const auto& bus : buses)
    {
        SCOPED_TRACE (bus.name);
        Vst::BusInfo info {};
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, bus.direction, bus.index, info), kResultOk);
        EXPECT_EQ (recordedAs ((juce::String ("bus") + bus.name).toRawUTF8(), Vst3TestHost::toString (info.name)), bus.name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, bus.type);
        // Masking keeps other flag bits out of the comparison, so only the default-active bit is
        // tested; the cast matches the uint32 flags type.
        EXPECT_EQ (info.flags & Vst::BusInfo::kDefaultActive, (uint32) Vst::BusInfo::kDefaultActive);

        Vst::SpeakerArrangement arrangement = 0;
        // Every bus, the side chain included, already reports stereo before any start() call has
        // set a layout.
        EXPECT_EQ (host.audioProcessor().getBusArrangement (bus.direction, bus.index, arrangement), kResultOk);
        EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
    }
}

TEST_F (Vst3Identity, TheFiveParametersWithTheirTextsAndTheHostBypass)
{
    const struct
    {
        const char* title;
        double defaultValue;
        const char* text;
        int32 stepCount;
    } parameters[] = {
        { "Enable", 1.0, "On", 1 },   { "Level", 0.5, "0.50", 0 },     { "Sense", 0.0, "0.00", 0 },
        { "Amount", 1.0, "1.00", 0 }, { "SideChain", 0.0, "0.00", 0 },
    };

    auto& controller = host.editController();
    // Six parameters: the five in the table plus the bypass at index 5.
    ASSERT_EQ (controller.getParameterCount(), 6);

    for (int i = 0; i < 5; ++i)
    {
        const auto& expected = parameters[i];
        SCOPED_TRACE (expected.title);
        const auto info = host.parameterInfo (i);
        EXPECT_EQ (recordedAs ((juce::String ("parameter") + juce::String (i)).toRawUTF8(), Vst3TestHost::toString (info.title)),
                   expected.title);
        EXPECT_EQ (Vst3TestHost::toString (info.units), "");
        EXPECT_EQ (info.stepCount, expected.stepCount);
        EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, expected.defaultValue);
        EXPECT_EQ (info.flags, Vst::ParameterInfo::kCanAutomate);
        // A fresh host has only passed the controller the component's initial state, so each
        // current value must still equal the default.
        EXPECT_DOUBLE_EQ (controller.getParamNormalized (info.id), expected.defaultValue);

        Vst::String128 text {};
        // The text is asked for at the default value rather than read from the controller, so this
        // check holds whatever value the controller currently has.
        ASSERT_EQ (controller.getParamStringByValue (info.id, expected.defaultValue, text), kResultOk);
        EXPECT_EQ (recordedAs ((juce::String ("parameter") + juce::String (i) + "DefaultText").toRawUTF8(), Vst3TestHost::toString (text)),
                   expected.text);
    }

    // The value texts keep two decimals; the switch is on from 0.5 upwards.
    const struct
    {
        int index;
        double value;
        const char* text;
    } texts[] = {
        { 1, 0.12345, "0.12" },
        { 3, 0.999, "1.00" },
        { 0, 0.2, "Off" },
        { 0, 0.5, "On" },
    };

    // Level at 0.12345 rounds down to 0.12, and Amount at 0.999 rounds up to 1.00. Enable reads
    // Off at 0.2 and On exactly at the 0.5 threshold.
    for (const auto& c : texts)
    {
        Vst::String128 text {};
        ASSERT_EQ (controller.getParamStringByValue (host.parameterInfo (c.index).id, c.value, text), kResultOk);
        EXPECT_EQ (Vst3TestHost::toString (text), c.text) << "parameter " << c.index << " at " << c.value;
    }

    // The wrapper's own bypass, since the processor has none: it lets VST3 hosts bypass
    // the plug-in the way VST2 hosts do with effSetBypass.
    const auto bypass = host.parameterInfo (5);
    EXPECT_EQ (recordedAs ("parameter5", Vst3TestHost::toString (bypass.title)), "Bypass");
    // Masking with kIsBypass lets the bypass carry other flags without failing the check.
    EXPECT_EQ (bypass.flags & Vst::ParameterInfo::kIsBypass, Vst::ParameterInfo::kIsBypass);
}

TEST_F (Vst3Identity, AcceptsTheMainLayoutsTheProcessorAccepts)
{
    using namespace Vst::SpeakerArr;

    const struct
    {
        Vst::SpeakerArrangement main, sideChain, output;
        tresult expected;
    } layouts[] = {
        { kStereo, kStereo, kStereo, kResultTrue }, { kMono, kMono, kMono, kResultTrue },      { kMono, kStereo, kMono, kResultTrue },
        { kMono, kMono, kStereo, kResultFalse },    { kStereo, kStereo, kMono, kResultFalse }, { k51, kStereo, k51, kResultFalse },
    };

    // Worked through the table: the main input and the output must have the same width, and the
    // side chain may be stereo under a mono main bus. A 5.1 main bus is refused even when the
    // output matches it.
    for (const auto& layout : layouts)
    {
        Vst::SpeakerArrangement inputs[] = { layout.main, layout.sideChain };
        Vst::SpeakerArrangement outputs[] = { layout.output };
        EXPECT_EQ (host.audioProcessor().setBusArrangements (inputs, 2, outputs, 1), layout.expected)
            << "main " << layout.main << ", side chain " << layout.sideChain << ", output " << layout.output;
    }
}
