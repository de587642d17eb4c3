/*
    Kalvoren - VST 2.4 binary interface: core declarations.

    Our own declarations of the VST 2.4 plug-in ABI: the AEffect block a plug-in
    hands to its host, the callback types on both sides, and the original opcode tables.

    JUCE includes this file inside `namespace Vst2 { ... }`, so it must not pull in
    any system header and must not rely on being at global scope. Layout is checked
    by formats/vst2/sdk/layout_check.cpp.
*/

#ifndef KALVOREN_VST2_AEFFECT_H
#define KALVOREN_VST2_AEFFECT_H

// Hosts and plug-ins are built with 8-byte packing; pin it so that project-wide
// packing options can't change the layout.
#pragma pack(push, 8)

//==============================================================================
// Calling convention of every function crossing the host/plug-in boundary.
#ifndef VSTCALLBACK
    #if defined(_WIN32)
        #define VSTCALLBACK __cdecl
    #else
        #define VSTCALLBACK
    #endif
#endif

// Interface version reported by effGetVstVersion / audioMasterVersion.
#define kVstVersion 2400

//==============================================================================
typedef short VstInt16;
typedef int VstInt32;
typedef long long VstInt64;

// Pointer-sized integer: opcode values and return values travel in it.
#if defined(_WIN64) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 8)
typedef long long VstIntPtr;
#else
typedef int VstIntPtr;
#endif

//==============================================================================
struct AEffect;

typedef VstIntPtr (
    VSTCALLBACK* audioMasterCallback) (AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (
    VSTCALLBACK* AEffectDispatcherProc) (AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
typedef void (VSTCALLBACK* AEffectProcessProc) (AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectProcessDoubleProc) (AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectSetParameterProc) (AEffect* effect, VstInt32 index, float parameter);
typedef float (VSTCALLBACK* AEffectGetParameterProc) (AEffect* effect, VstInt32 index);

// Value of AEffect::magic, the four characters 'VstP'.
enum
{
    kEffectMagic = 0x56737450
};

//==============================================================================
// The block a plug-in's entry point returns. 192 bytes on 64-bit targets,
// 144 on 32-bit ones.
struct AEffect
{
    VstInt32 magic; // kEffectMagic

    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating process, unused since 2.4
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;

    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;

    VstInt32 flags; // VstAEffectFlags

    VstIntPtr resvd1; // owned by the host
    VstIntPtr resvd2; // owned by the host

    VstInt32 initialDelay; // latency in samples
    VstInt32 realQualities; // unused
    VstInt32 offQualities; // unused
    float ioRatio; // unused

    void* object; // plug-in's own instance pointer
    void* user; // free for the plug-in's use

    VstInt32 uniqueID;
    VstInt32 version;

    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;

    char future[56];
};

//==============================================================================
enum VstAEffectFlags
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

//==============================================================================
// Host -> plug-in opcodes, first generation. The numbers are fixed by the ABI;
// obsolete ones keep their slot because old hosts still send them.
enum AEffectOpcodes
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,

    effNumOpcodes = 25
};

// Plug-in -> host opcodes, first generation (5 was never assigned).
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4
};

//==============================================================================
// Buffer sizes for strings exchanged through the dispatcher, without the terminator.
enum VstStringConstants
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32
};

//==============================================================================
// Editor bounds in pixels, as returned by effEditGetRect.
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

#pragma pack(pop)

#endif // KALVOREN_VST2_AEFFECT_H
