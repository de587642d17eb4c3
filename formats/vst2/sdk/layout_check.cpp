// Compile-time check that our VST 2.4 declarations match the binary layout hosts
// and plug-ins use. The build compiles it beside the VST2 plug-in; for other targets run e.g.
//   g++ -std=c++17 -fsyntax-only -Wall -Wextra -I formats/vst2/sdk formats/vst2/sdk/layout_check.cpp
// with -m32 or for x86_64-w64-mingw32 / i686-w64-mingw32.

#include <cstddef>

namespace Vst2
{
// The header's own later declaration of AEffect redeclares this same Vst2::AEffect, which C++
// allows.
struct AEffect; // JUCE forward-declares it the same way before including
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

using namespace Vst2;

// A failing check names its type, for example "sizeof ERect", so the message points at the struct
// whose size differs.
#define CHECK_SIZE(type, bytes) static_assert (sizeof (type) == (bytes), "sizeof " #type)
// The message joins the names into text such as "VstTimeInfo::flags". offsetof works here because
// these are plain C structs.
#define CHECK_OFFSET(type, field, bytes) static_assert (offsetof (type, field) == (bytes), #type "::" #field)

// Independent of the pointer width.
static_assert (sizeof (VstInt16) == 2 && sizeof (VstInt32) == 4 && sizeof (VstInt64) == 8, "fixed-width types");
// VstIntPtr uses the same pointer-width test as the AEffect checks below: int (4 bytes) on 32-bit
// targets and long long (8 bytes) on 64-bit ones.
static_assert (sizeof (VstIntPtr) == sizeof (void*), "VstIntPtr is pointer-sized");
// The first character lands in the highest byte, so this holds only if the constant spells the
// characters in this order.
static_assert (kEffectMagic == (('V' << 24) | ('s' << 16) | ('t' << 8) | 'P'), "magic is 'VstP'");
static_assert (kVstVersion == 2400, "interface version");

// Four 16-bit fields at 0, 2, 4 and 6 with no padding give 4 × 2 = 8 bytes.
CHECK_SIZE (ERect, 8);
CHECK_OFFSET (ERect, top, 0);
CHECK_OFFSET (ERect, left, 2);
CHECK_OFFSET (ERect, bottom, 4);
CHECK_OFFSET (ERect, right, 6);

// The offsets require eight 8-byte fields from 0 to 56, then eight 4-byte fields from 64 to 84. 84
// + 4 = 88 is a multiple of 8, so there is no tail padding.
CHECK_SIZE (VstTimeInfo, 88);
CHECK_OFFSET (VstTimeInfo, samplePos, 0);
CHECK_OFFSET (VstTimeInfo, sampleRate, 8);
CHECK_OFFSET (VstTimeInfo, nanoSeconds, 16);
CHECK_OFFSET (VstTimeInfo, ppqPos, 24);
CHECK_OFFSET (VstTimeInfo, tempo, 32);
CHECK_OFFSET (VstTimeInfo, barStartPos, 40);
CHECK_OFFSET (VstTimeInfo, cycleStartPos, 48);
CHECK_OFFSET (VstTimeInfo, cycleEndPos, 56);
CHECK_OFFSET (VstTimeInfo, timeSigNumerator, 64);
CHECK_OFFSET (VstTimeInfo, timeSigDenominator, 68);
CHECK_OFFSET (VstTimeInfo, smpteOffset, 72);
CHECK_OFFSET (VstTimeInfo, smpteFrameRate, 76);
CHECK_OFFSET (VstTimeInfo, samplesToNextClock, 80);
CHECK_OFFSET (VstTimeInfo, flags, 84);

// VstEvent has the same layout on both widths: four 32-bit fields, then data from 16 up to 32.
CHECK_SIZE (VstEvent, 32);
CHECK_OFFSET (VstEvent, type, 0);
CHECK_OFFSET (VstEvent, byteSize, 4);
CHECK_OFFSET (VstEvent, deltaFrames, 8);
CHECK_OFFSET (VstEvent, flags, 12);
CHECK_OFFSET (VstEvent, data, 16);

// VstMidiEvent must be exactly as large as VstEvent. Its fields after byte 16 end with four single
// bytes at 28 to 31, which fill the tail exactly.
CHECK_SIZE (VstMidiEvent, 32);
CHECK_OFFSET (VstMidiEvent, noteLength, 16);
CHECK_OFFSET (VstMidiEvent, noteOffset, 20);
CHECK_OFFSET (VstMidiEvent, midiData, 24);
CHECK_OFFSET (VstMidiEvent, detune, 28);
CHECK_OFFSET (VstMidiEvent, noteOffVelocity, 29);
CHECK_OFFSET (VstMidiEvent, reserved1, 30);
CHECK_OFFSET (VstMidiEvent, reserved2, 31);

// This offset is the same on both widths. The sysex fields that follow it move with the pointer
// size and are checked per branch.
CHECK_OFFSET (VstMidiSysexEvent, dumpBytes, 16);

// label takes 64 bytes, flags and arrangementType take 4 each, and shortLabel takes 8 bytes up to
// future at 80, which runs to 128.
CHECK_SIZE (VstPinProperties, 128);
CHECK_OFFSET (VstPinProperties, label, 0);
CHECK_OFFSET (VstPinProperties, flags, 64);
CHECK_OFFSET (VstPinProperties, arrangementType, 68);
CHECK_OFFSET (VstPinProperties, shortLabel, 72);
CHECK_OFFSET (VstPinProperties, future, 80);

// name spans 16 to 80, 64 bytes, and future runs from 84 to 112.
CHECK_SIZE (VstSpeakerProperties, 112);
CHECK_OFFSET (VstSpeakerProperties, azimuth, 0);
CHECK_OFFSET (VstSpeakerProperties, elevation, 4);
CHECK_OFFSET (VstSpeakerProperties, radius, 8);
CHECK_OFFSET (VstSpeakerProperties, reserved, 12);
CHECK_OFFSET (VstSpeakerProperties, name, 16);
CHECK_OFFSET (VstSpeakerProperties, type, 80);
CHECK_OFFSET (VstSpeakerProperties, future, 84);

// An 8-byte header plus eight speaker entries of 112 bytes each: 8 + 896 = 904.
CHECK_SIZE (VstSpeakerArrangement, 8 + 8 * 112);
CHECK_OFFSET (VstSpeakerArrangement, type, 0);
CHECK_OFFSET (VstSpeakerArrangement, numChannels, 4);
CHECK_OFFSET (VstSpeakerArrangement, speakers, 8);

#if defined(_WIN64) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 8)

// This branch uses the same test that makes VstIntPtr 8 bytes wide. The 4-byte magic is padded to
// 8 before the first function pointer.
CHECK_SIZE (AEffect, 192);
CHECK_OFFSET (AEffect, magic, 0);
CHECK_OFFSET (AEffect, dispatcher, 8);
CHECK_OFFSET (AEffect, process, 16);
CHECK_OFFSET (AEffect, setParameter, 24);
CHECK_OFFSET (AEffect, getParameter, 32);
CHECK_OFFSET (AEffect, numPrograms, 40);
CHECK_OFFSET (AEffect, numParams, 44);
CHECK_OFFSET (AEffect, numInputs, 48);
CHECK_OFFSET (AEffect, numOutputs, 52);
CHECK_OFFSET (AEffect, flags, 56);
// flags ends at 60, so 4 bytes of padding bring the 8-byte resvd1 to 64.
CHECK_OFFSET (AEffect, resvd1, 64);
CHECK_OFFSET (AEffect, resvd2, 72);
CHECK_OFFSET (AEffect, initialDelay, 80);
CHECK_OFFSET (AEffect, realQualities, 84);
CHECK_OFFSET (AEffect, offQualities, 88);
CHECK_OFFSET (AEffect, ioRatio, 92);
CHECK_OFFSET (AEffect, object, 96);
CHECK_OFFSET (AEffect, user, 104);
CHECK_OFFSET (AEffect, uniqueID, 112);
CHECK_OFFSET (AEffect, version, 116);
CHECK_OFFSET (AEffect, processReplacing, 120);
CHECK_OFFSET (AEffect, processDoubleReplacing, 128);
// 136 + 56 bytes of future = 192, with no tail padding.
CHECK_OFFSET (AEffect, future, 136);

// The 4-byte numEvents is padded so that the pointer-sized reserved sits at 8. events starts at 16
// and has 16 bytes up to the total of 32.
CHECK_SIZE (VstEvents, 32);
CHECK_OFFSET (VstEvents, numEvents, 0);
CHECK_OFFSET (VstEvents, reserved, 8);
CHECK_OFFSET (VstEvents, events, 16);

// sysexDump is pointer-sized at 32, between two pointer-sized reserved fields, giving 48.
CHECK_SIZE (VstMidiSysexEvent, 48);
CHECK_OFFSET (VstMidiSysexEvent, resvd1, 24);
CHECK_OFFSET (VstMidiSysexEvent, sysexDump, 32);
CHECK_OFFSET (VstMidiSysexEvent, resvd2, 40);

#else

// With 4-byte pointers nothing needs padding, so every field follows the last in 4-byte steps, and
// future runs from 88 to 88 + 56 = 144.
CHECK_SIZE (AEffect, 144);
CHECK_OFFSET (AEffect, magic, 0);
CHECK_OFFSET (AEffect, dispatcher, 4);
CHECK_OFFSET (AEffect, process, 8);
CHECK_OFFSET (AEffect, setParameter, 12);
CHECK_OFFSET (AEffect, getParameter, 16);
CHECK_OFFSET (AEffect, numPrograms, 20);
CHECK_OFFSET (AEffect, numParams, 24);
CHECK_OFFSET (AEffect, numInputs, 28);
CHECK_OFFSET (AEffect, numOutputs, 32);
CHECK_OFFSET (AEffect, flags, 36);
CHECK_OFFSET (AEffect, resvd1, 40);
CHECK_OFFSET (AEffect, resvd2, 44);
CHECK_OFFSET (AEffect, initialDelay, 48);
CHECK_OFFSET (AEffect, realQualities, 52);
CHECK_OFFSET (AEffect, offQualities, 56);
CHECK_OFFSET (AEffect, ioRatio, 60);
CHECK_OFFSET (AEffect, object, 64);
CHECK_OFFSET (AEffect, user, 68);
CHECK_OFFSET (AEffect, uniqueID, 72);
CHECK_OFFSET (AEffect, version, 76);
CHECK_OFFSET (AEffect, processReplacing, 80);
CHECK_OFFSET (AEffect, processDoubleReplacing, 84);
CHECK_OFFSET (AEffect, future, 88);

// numEvents, reserved and events each take 4 bytes here, so events starts at 8 and the struct is
// 16 bytes.
CHECK_SIZE (VstEvents, 16);
CHECK_OFFSET (VstEvents, numEvents, 0);
CHECK_OFFSET (VstEvents, reserved, 4);
CHECK_OFFSET (VstEvents, events, 8);

CHECK_SIZE (VstMidiSysexEvent, 32);
CHECK_OFFSET (VstMidiSysexEvent, resvd1, 20);
CHECK_OFFSET (VstMidiSysexEvent, sysexDump, 24);
CHECK_OFFSET (VstMidiSysexEvent, resvd2, 28);

#endif

// Opcode numbers belong to the ABI as much as the layout; spot-check the ends
// of each table and the ones JUCE relies on.
static_assert (effOpen == 0 && effSetChunk == 24 && effNumOpcodes == 25, "first-generation opcodes");
// The 2.x opcodes carry on numbering from effNumOpcodes, so effProcessEvents must equal 25 as
// well.
static_assert (effProcessEvents == 25 && effGetPlugCategory == 35 && effCanDo == 51 && effGetVstVersion == 58
                   && effSetProcessPrecision == 77 && effGetNumMidiOutputChannels == 79,
               "2.x opcodes");
// audioMasterVersion here is the same value declared in the first-generation host table.
static_assert (audioMasterVersion == 1 && audioMasterWantMidi == 6 && audioMasterGetTime == 7 && audioMasterIOChanged == 13
                   && audioMasterCanDo == 37 && audioMasterUpdateDisplay == 42 && audioMasterGetInputSpeakerArrangement == 49,
               "host opcodes");
