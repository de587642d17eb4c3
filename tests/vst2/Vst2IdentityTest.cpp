/*
 * Tests what a newly created instance reports to its host: the AEffect members set by the entry
 * point, the single host version query, independence between instances, names, dispatcher answers,
 * canDo replies, parameter names, texts and parsing, the single program, pin properties and
 * switching between speaker arrangements. The fixture only creates the instance and never switches
 * it on; the Vst2Entry tests build their own Vst2TestHost objects, one of them with custom
 * Settings. The pin checks read VstPinProperties over a fill pattern, so any field the plug-in
 * leaves unwritten fails the comparison.
 */
#include <gtest/gtest.h>

#include "Vst2TestHost.h"

#include <cstring>
#include <vector>

namespace
{
// Packs four characters with code[0] in bits 24–31 and code[3] in bits 0–7, so the first character
// is the most significant byte.
constexpr Vst2::VstInt32 fourCharacters (const char (&code)[5])
{
    return (Vst2::VstInt32) (((unsigned) code[0] << 24) | ((unsigned) code[1] << 16) | ((unsigned) code[2] << 8) | (unsigned) code[3]);
}

class Vst2Identity : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (host.create(), nullptr); }

    Vst2TestHost host;
};
} // namespace

TEST_F (Vst2Identity, EntryPointFillsEveryAEffectMember)
{
    const auto& e = *host.effect();

    // Checking the magic both as a literal and through fourCharacters pins the constant and the
    // byte order of the packing.
    EXPECT_EQ (e.magic, 0x56737450);
    EXPECT_EQ (e.magic, fourCharacters ("VstP"));
    EXPECT_NE (e.dispatcher, nullptr);
    // Only the replacing entry points exist; the accumulating process pointer is null.
    EXPECT_EQ (e.process, nullptr);
    EXPECT_NE (e.setParameter, nullptr);
    EXPECT_NE (e.getParameter, nullptr);
    EXPECT_NE (e.processReplacing, nullptr);
    EXPECT_NE (e.processDoubleReplacing, nullptr);
    EXPECT_EQ (e.numPrograms, 1);
    EXPECT_EQ (e.numParams, 5);
    EXPECT_EQ (e.numInputs, 4);
    EXPECT_EQ (e.numOutputs, 2);
    // The literal check and the check against OR-ed named flags together make sure that no flag
    // beyond those five is set.
    EXPECT_EQ (e.flags, 0x00001231);
    EXPECT_EQ (e.flags,
               Vst2::effFlagsHasEditor | Vst2::effFlagsCanReplacing | Vst2::effFlagsProgramChunks | Vst2::effFlagsNoSoundInStop
                   | Vst2::effFlagsCanDoubleReplacing);
    EXPECT_EQ (e.initialDelay, 0);
    EXPECT_NE (e.object, nullptr);
    EXPECT_EQ (e.uniqueID, 0x56726B70);
    EXPECT_EQ (e.uniqueID, fourCharacters ("Vrkp"));
    // This is the same value that effGetVendorVersion must answer in DispatcherAnswers.
    EXPECT_EQ (e.version, 0x00010100);

    // resvd1 is the host's own field and already carries this host's pointer.
    EXPECT_EQ (e.resvd2, 0);
    EXPECT_EQ (e.realQualities, 0);
    EXPECT_EQ (e.offQualities, 0);
    EXPECT_EQ (e.ioRatio, 0.0f);
    EXPECT_EQ (e.user, nullptr);

    // Every byte of the future array must be zero.
    for (char byte : e.future)
        EXPECT_EQ (byte, 0);
}

TEST_F (Vst2Identity, EntryPointAsksForTheHostVersionOnceWithNoEffect)
{
    // The host counts version queries and records on its own whether that one query was clean.
    EXPECT_EQ (host.versionQueries, 1);
    EXPECT_TRUE (host.versionQueryWasClean);
}

TEST (Vst2Entry, HostAnsweringVersionZeroGetsNoPlugin)
{
    Vst2TestHost::Settings settings;
    // The host answers the version query with 0.
    settings.versionAnswer = 0;
    Vst2TestHost host (settings);

    // The plug-in still asks exactly once, then returns no instance.
    EXPECT_EQ (host.create(), nullptr);
    EXPECT_EQ (host.versionQueries, 1);
}

TEST (Vst2Entry, EveryCallCreatesAnIndependentInstance)
{
    Vst2TestHost first, second;
    ASSERT_NE (first.create(), nullptr);
    ASSERT_NE (second.create(), nullptr);
    EXPECT_NE (first.effect(), second.effect());
    EXPECT_NE (first.effect()->object, second.effect()->object);

    // The change goes to the first instance only; the second keeps the default of 0.5.
    first.effect()->setParameter (first.effect(), 1, 0.25f);
    EXPECT_FLOAT_EQ (first.effect()->getParameter (first.effect(), 1), 0.25f);
    EXPECT_FLOAT_EQ (second.effect()->getParameter (second.effect(), 1), 0.5f);

    // Closing the first instance answers 1 and leaves the second unchanged.
    EXPECT_EQ (first.close(), 1);
    EXPECT_FLOAT_EQ (second.effect()->getParameter (second.effect(), 1), 0.5f);
}

TEST_F (Vst2Identity, OpenKeepsTheEditorFlagAndCloseAnswersOne)
{
    // effOpen answers 0 and must not clear the editor flag.
    EXPECT_EQ (host.dispatch (Vst2::effOpen), 0);
    EXPECT_EQ (host.effect()->flags & Vst2::effFlagsHasEditor, Vst2::effFlagsHasEditor);
    EXPECT_EQ (host.close(), 1);
}

TEST_F (Vst2Identity, NamesAndVendor)
{
    // Each name is read with the maximum length for its kind of string.
    EXPECT_EQ (host.text (Vst2::effGetEffectName, 0, Vst2::kVstMaxEffectNameLen), "Kalvoren");
    EXPECT_EQ (host.text (Vst2::effGetProductString, 0, Vst2::kVstMaxProductStrLen), "Kalvoren");
    EXPECT_EQ (host.text (Vst2::effGetVendorString, 0, Vst2::kVstMaxVendorStrLen), "VARNE-AUDIO");

    // The 80-byte buffer is larger than any of those limits; each call must still answer 1.
    char name[80] {};
    EXPECT_EQ (host.dispatch (Vst2::effGetEffectName, 0, 0, name), 1);
    EXPECT_EQ (host.dispatch (Vst2::effGetProductString, 0, 0, name), 1);
    EXPECT_EQ (host.dispatch (Vst2::effGetVendorString, 0, 0, name), 1);
}

struct Answer
{
    // A label printed when a check fails.
    const char* what;
    Vst2::VstInt32 opcode;
    Vst2::VstInt32 index;
    Vst2::VstIntPtr value;
    Vst2::VstIntPtr expected;
};

TEST_F (Vst2Identity, DispatcherAnswers)
{
    // Opcodes 80, 12345 (called with index and value 7), -1 and INT_MIN have no named constant
    // here, and each must answer 0. effCanBeAutomated with an index outside 0–4 also answers 0.
    const Answer answers[] = {
        { "effGetProgram", Vst2::effGetProgram, 0, 0, 0 },
        { "effIdentify is NvEf", Vst2::effIdentify, 0, 0, 0x4E764566 },
        { "effGetPlugCategory is effect", Vst2::effGetPlugCategory, 0, 0, Vst2::kPlugCategEffect },
        { "effGetVendorVersion", Vst2::effGetVendorVersion, 0, 0, 0x00010100 },
        { "effGetTailSize", Vst2::effGetTailSize, 0, 0, 0 },
        { "effGetVstVersion", Vst2::effGetVstVersion, 0, 0, 2400 },
        { "effGetCurrentMidiProgram", Vst2::effGetCurrentMidiProgram, 0, 0, -1 },
        { "effProcessEvents", Vst2::effProcessEvents, 0, 0, 0 },
        { "effKeysRequired: no keyboard focus", Vst2::effKeysRequired, 0, 0, 0 },
        { "effGetNumMidiInputChannels", Vst2::effGetNumMidiInputChannels, 0, 0, 0 },
        { "effGetNumMidiOutputChannels", Vst2::effGetNumMidiOutputChannels, 0, 0, 0 },
        { "effEditIdle", Vst2::effEditIdle, 0, 0, 0 },
        { "effGetProgramNameIndexed 1", Vst2::effGetProgramNameIndexed, 1, 0, 0 },
        { "effGetProgramNameIndexed -1", Vst2::effGetProgramNameIndexed, -1, 0, 0 },
        { "effCanBeAutomated 5", Vst2::effCanBeAutomated, 5, 0, 0 },
        { "effCanBeAutomated -1", Vst2::effCanBeAutomated, -1, 0, 0 },
        { "effGetVu", Vst2::effGetVu, 0, 0, 0 },
        { "effEditTop", Vst2::effEditTop, 0, 0, 0 },
        { "effGetNumProgramCategories", Vst2::effGetNumProgramCategories, 0, 0, 0 },
        { "effGetParameterProperties", Vst2::effGetParameterProperties, 0, 0, 0 },
        { "effStartProcess", Vst2::effStartProcess, 0, 0, 0 },
        { "effGetMidiKeyName", Vst2::effGetMidiKeyName, 0, 0, 0 },
        { "opcode 80", 80, 0, 0, 0 },
        { "opcode 12345", 12345, 7, 7, 0 },
        { "opcode -1", -1, 0, 0, 0 },
        { "opcode INT_MIN", (Vst2::VstInt32) 0x80000000, 0, 0, 0 },
    };

    for (const auto& a : answers)
        EXPECT_EQ (host.dispatch (a.opcode, a.index, a.value), a.expected) << a.what;

    // Every one of the five parameters can be automated.
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (host.dispatch (Vst2::effCanBeAutomated, index), 1) << "parameter " << index;
}

TEST_F (Vst2Identity, CanDoAnswers)
{
    // The reply follows the VST2 canDo convention: 1 for yes, -1 for no, 0 for unknown. The query
    // must match exactly: "Bypass" and "bypass " both answer 0 while "bypass" answers 1, and an
    // empty query answers 0.
    const std::pair<const char*, Vst2::VstInt32> answers[] = {
        { "receiveVstEvents", -1 },
        { "receiveVstMidiEvent", -1 },
        { "receiveVstMidiEvents", -1 },
        { "sendVstEvents", -1 },
        { "sendVstMidiEvent", -1 },
        { "sendVstMidiEvents", -1 },
        { "receiveVstTimeInfo", 1 },
        { "conformsToWindowRules", 1 },
        { "supportsViewDpiScaling", 1 },
        { "bypass", 1 },
        { "openCloseAnyThread", -1 },
        { "MPE", 0 },
        { "hasCockosExtensions", (Vst2::VstInt32) 0xBEEF0000 },
        { "Bypass", 0 },
        { "bypass ", 0 },
        { "offline", 0 },
        { "plugAsChannelInsert", 0 },
        { "", 0 },
    };

    for (const auto& [query, expected] : answers)
    {
        // The query is copied into a writable, zero-terminated buffer because dispatch takes a
        // non-const pointer.
        std::vector<char> text (query, query + std::strlen (query) + 1);
        // Hosts read the answer as a 32-bit integer.
        EXPECT_EQ ((Vst2::VstInt32) host.dispatch (Vst2::effCanDo, 0, 0, text.data()), expected) << '"' << query << '"';
    }
}

TEST_F (Vst2Identity, ParametersAsTheHostSeesThem)
{
    // These are the defaults of a fresh instance, in parameter order 0 to 4.
    const struct
    {
        const char* name;
        float value;
        const char* display;
    } parameters[] = {
        { "Enable", 1.0f, "On" },   { "Level", 0.5f, "0.50" },     { "Sense", 0.0f, "0.00" },
        { "Amount", 1.0f, "1.00" }, { "SideChain", 0.0f, "0.00" },
    };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (parameters[i].name);
        EXPECT_EQ (host.text (Vst2::effGetParamName, i, 32), parameters[i].name);
        // None of the parameters has a unit label.
        EXPECT_EQ (host.text (Vst2::effGetParamLabel, i, 24), "");
        EXPECT_EQ (host.text (Vst2::effGetParamDisplay, i, 24), parameters[i].display);
        EXPECT_FLOAT_EQ (host.effect()->getParameter (host.effect(), i), parameters[i].value);
    }

    // The value snaps to steps of 0.001 while the text keeps two decimals.
    host.effect()->setParameter (host.effect(), 1, 0.12345f);
    // 0.12345 is stored as 0.123 and displayed as "0.12".
    EXPECT_FLOAT_EQ (host.effect()->getParameter (host.effect(), 1), 0.123f);
    EXPECT_EQ (host.text (Vst2::effGetParamDisplay, 1, 24), "0.12");

    // The switch is on from 0.5 upwards.
    host.effect()->setParameter (host.effect(), 0, 0.2f);
    // 0.2 is below the switch threshold, so the text is "Off".
    EXPECT_EQ (host.text (Vst2::effGetParamDisplay, 0, 24), "Off");
    host.effect()->setParameter (host.effect(), 0, 0.5f);
    EXPECT_EQ (host.text (Vst2::effGetParamDisplay, 0, 24), "On");
}

TEST_F (Vst2Identity, StringToParameterUsesTheParametersTextParser)
{
    // The parser clamps and rounds: "7" gives 1, "-3" gives 0, and "0.12345" snaps to 0.123. On
    // the switch, "Off", lowercase "on" and "0" are all accepted.
    const struct
    {
        int index;
        const char* text;
        float expected;
    } cases[] = {
        { 1, "0.25", 0.25f }, { 2, "0.12345", 0.123f }, { 3, "7", 1.0f }, { 4, "-3", 0.0f },
        { 0, "Off", 0.0f },   { 0, "on", 1.0f },        { 0, "0", 0.0f },
    };

    for (const auto& c : cases)
    {
        std::vector<char> text (c.text, c.text + std::strlen (c.text) + 1);
        EXPECT_EQ (host.dispatch (Vst2::effString2Parameter, c.index, 0, text.data()), 1) << c.text;
        EXPECT_FLOAT_EQ (host.effect()->getParameter (host.effect(), c.index), c.expected) << c.text;
    }

    char text[] = "0.5";
    // Indices 5 and -1 are outside the five parameters, so the dispatch answers 0.
    EXPECT_EQ (host.dispatch (Vst2::effString2Parameter, 5, 0, text), 0);
    EXPECT_EQ (host.dispatch (Vst2::effString2Parameter, -1, 0, text), 0);
}

TEST_F (Vst2Identity, TheSingleProgramHasAnEmptyNameThatCannotChange)
{
    EXPECT_EQ (host.text (Vst2::effGetProgramName, 0, 24), "");
    EXPECT_EQ (host.text (Vst2::effGetProgramNameIndexed, 0, 24), "");

    char name[80] {};
    // Asking for program 0's name with a large buffer answers 1, even though the name is empty.
    EXPECT_EQ (host.dispatch (Vst2::effGetProgramNameIndexed, 0, 0, name), 1);

    char newName[] = "My preset";
    // The new name is ignored, so reading the name again still gives an empty string.
    host.dispatch (Vst2::effSetProgramName, 0, 0, newName);
    EXPECT_EQ (host.text (Vst2::effGetProgramName, 0, 24), "");

    // Program numbers 1 and -1 do not exist, and the current program stays 0.
    host.dispatch (Vst2::effSetProgram, 0, 1);
    host.dispatch (Vst2::effSetProgram, 0, -1);
    EXPECT_EQ (host.dispatch (Vst2::effGetProgram), 0);
}

namespace
{
struct Pin
{
    // True for an input pin, false for an output pin.
    bool input;
    int index;
    const char* label;
    // The expected short label, which is the label cut to the length of the short-label field.
    const char* shortLabel;
    Vst2::VstInt32 flags;
};

Vst2::VstInt32 readPin (Vst2TestHost& host, bool input, int index, Vst2::VstPinProperties& pin)
{
    // Every field is filled with 0x55 first, so any field the plug-in does not write keeps that
    // pattern and fails its comparison.
    std::memset (&pin, 0x55, sizeof (pin));
    return (Vst2::VstInt32) host.dispatch (input ? Vst2::effGetInputProperties : Vst2::effGetOutputProperties, index, 0, &pin);
}
} // namespace

TEST_F (Vst2Identity, PinsCarryBusLabelsFlagsAndShortLabels)
{
    // Only the first pin of each stereo pair carries kVstPinIsStereo; its partner carries only the
    // active and speaker flags.
    constexpr auto stereoPin = Vst2::kVstPinIsActive | Vst2::kVstPinUseSpeaker | Vst2::kVstPinIsStereo;
    constexpr auto secondPin = Vst2::kVstPinIsActive | Vst2::kVstPinUseSpeaker;

    // The short label is cut to eight characters, so "Sidechain L" becomes "Sidechai".
    const Pin pins[] = {
        { true, 0, "Input L", "Input L", stereoPin },      { true, 1, "Input R", "Input R", secondPin },
        { true, 2, "Sidechain L", "Sidechai", stereoPin }, { true, 3, "Sidechain R", "Sidechai", secondPin },
        { false, 0, "Output L", "Output L", stereoPin },   { false, 1, "Output R", "Output R", secondPin },
    };

    for (const auto& expected : pins)
    {
        SCOPED_TRACE (expected.label);
        Vst2::VstPinProperties pin;
        ASSERT_EQ (readPin (host, expected.input, expected.index, pin), 1);
        // strnlen is bounded by the field size because a label that fills its field need not end
        // in a zero.
        EXPECT_EQ (std::string (pin.label, strnlen (pin.label, sizeof (pin.label))), expected.label);
        EXPECT_EQ (std::string (pin.shortLabel, strnlen (pin.shortLabel, sizeof (pin.shortLabel))), expected.shortLabel);
        EXPECT_EQ (pin.flags, expected.flags);
        EXPECT_EQ (pin.arrangementType, Vst2::kSpeakerArrStereo);
    }

    // The refused pins are input 4 and 5 beyond the four inputs, output 2 beyond the two outputs,
    // -1 on both sides and a very large index.
    const std::pair<bool, int> refused[] = { { true, 4 }, { true, 5 }, { true, -1 }, { false, 2 }, { false, -1 }, { true, 1 << 30 } };

    for (const auto& [input, index] : refused)
    {
        Vst2::VstPinProperties pin;
        EXPECT_EQ (readPin (host, input, index, pin), 0) << (input ? "input " : "output ") << index;
    }
}

namespace
{
// Builds an arrangement with the given type and channel count. A single channel gets kSpeakerM;
// otherwise the first speaker is L and every later one is R. At most eight speaker entries are
// written.
Vst2::VstSpeakerArrangement arrangement (Vst2::VstInt32 type, int channels)
{
    Vst2::VstSpeakerArrangement a {};
    a.type = type;
    a.numChannels = channels;

    for (int i = 0; i < channels && i < 8; ++i)
        a.speakers[i].type = channels == 1 ? Vst2::kSpeakerM : (i == 0 ? Vst2::kSpeakerL : Vst2::kSpeakerR);

    return a;
}
} // namespace

TEST_F (Vst2Identity, SpeakerArrangementsFollowTheLayoutRule)
{
    auto mono = arrangement (Vst2::kSpeakerArrMono, 1);
    auto stereo = arrangement (Vst2::kSpeakerArrStereo, 2);
    auto surround = arrangement (Vst2::kSpeakerArr51, 6);

    // value carries a pointer to the input arrangement and ptr points to the output arrangement.
    const auto set = [this] (Vst2::VstSpeakerArrangement& in, Vst2::VstSpeakerArrangement& out)
    { return host.dispatch (Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<Vst2::VstIntPtr> (&in), &out); };

    // The plug-in refuses mixed layouts, mono in with stereo out and stereo in with mono out, as
    // well as 5.1 on both sides.
    EXPECT_EQ (set (mono, stereo), 0);
    EXPECT_EQ (set (stereo, mono), 0);
    EXPECT_EQ (set (surround, surround), 0);

    // A refused request leaves the stereo pins in place.
    Vst2::VstPinProperties pin;
    ASSERT_EQ (readPin (host, true, 1, pin), 1);
    EXPECT_STREQ (pin.label, "Input R");

    // Mono in and mono out is accepted.
    ASSERT_EQ (set (mono, mono), 1);

    // A single-channel bus is labelled with its name alone; the side-chain follows it.
    ASSERT_EQ (readPin (host, true, 0, pin), 1);
    EXPECT_STREQ (pin.label, "Input");
    EXPECT_EQ (pin.arrangementType, Vst2::kSpeakerArrMono);
    EXPECT_EQ (pin.flags, Vst2::kVstPinIsActive | Vst2::kVstPinUseSpeaker);
    // With a mono main input, input pin 1 becomes the first side-chain pin, so the side-chain pins
    // move down by one index.
    ASSERT_EQ (readPin (host, true, 1, pin), 1);
    EXPECT_STREQ (pin.label, "Sidechain L");
    ASSERT_EQ (readPin (host, false, 0, pin), 1);
    EXPECT_STREQ (pin.label, "Output");
    // A mono output has a single pin, so output pin 1 is refused.
    EXPECT_EQ (readPin (host, false, 1, pin), 0);

    // Switching back to stereo on both sides restores the second output pin and its label.
    ASSERT_EQ (set (stereo, stereo), 1);
    ASSERT_EQ (readPin (host, false, 1, pin), 1);
    EXPECT_STREQ (pin.label, "Output R");
}
