#pragma once

/*
    What crosses between an AAX host and the Kalvoren plug-in, written for this project.

    The host owns the description objects (it builds its own records while the plug-in
    describes itself into them); the plug-in owns the per-instance objects (parameters
    and GUI), which the host creates through the factories named in the description and
    gives back through release(). Every call answers with a result code; the values are
    the ones AAX hosts know.
*/

#include <stdint.h>

#if defined(_WIN32)
    #define KALVOREN_AAX_VISIBLE
    #define KALVOREN_AAX_EXPORT __declspec(dllexport)
#else
    #define KALVOREN_AAX_VISIBLE __attribute__ ((visibility ("default")))
    #define KALVOREN_AAX_EXPORT __attribute__ ((visibility ("default")))
#endif

typedef int32_t KvAaxResult;

enum KvAaxResultCode : int32_t
{
    kvAaxOk = 0,
    kvAaxErrorUnknownParameter = -20001,
    kvAaxErrorNullObject = -20004,
    kvAaxErrorInvalidChunkIndex = -20006,
    kvAaxErrorInvalidChunkId = -20007,
    kvAaxErrorIncorrectChunkSize = -20008,
    kvAaxErrorUnimplemented = -20009,
    kvAaxErrorInvalidParameterIndex = -20010,
    kvAaxErrorNotInitialised = -20011,
    kvAaxErrorInvalidArgument = (int32_t) 0x80070057,
    kvAaxErrorUnexpected = (int32_t) 0x8000FFFF
};

/** A four-character code packed big-end first, as hosts show them ('Manu' = 0x4D616E75). */
#define KALVOREN_AAX_FOURCC(a, b, c, d)                                                                                \
    ((uint32_t) (((uint32_t) (uint8_t) (a) << 24) | ((uint32_t) (uint8_t) (b) << 16) | ((uint32_t) (uint8_t) (c) << 8) \
                 | (uint32_t) (uint8_t) (d)))

/** Component properties the plug-in sets, under the numbers hosts read them by. */
enum KvAaxProperty : uint32_t
{
    kvAaxPropertyManufacturerId = 11,
    kvAaxPropertyProductId = 12,
    kvAaxPropertyNativePluginId = 13,
    kvAaxPropertyAudioSuitePluginId = 14,
    kvAaxPropertyInputStemFormat = 51,
    kvAaxPropertyOutputStemFormat = 52,
    kvAaxPropertyCanBypass = 60,
    kvAaxPropertySideChainInput = 116,
    kvAaxPropertyMultiMono = 304
};

/** A stem format is its index in the hosts' format list (upper 16 bits) and its channel count. */
#define KALVOREN_AAX_STEM_FORMAT(index, channels) ((int32_t) (((uint32_t) (index) << 16) | (uint32_t) (channels)))
#define KALVOREN_AAX_STEM_FORMAT_INDEX(format) ((int32_t) ((uint32_t) (format) >> 16))
#define KALVOREN_AAX_STEM_FORMAT_CHANNELS(format) ((int32_t) ((uint32_t) (format) &0xffffu))

enum KvAaxStemFormat : int32_t
{
    kvAaxStemNone = KALVOREN_AAX_STEM_FORMAT (0xffff, 0),
    kvAaxStemMono = KALVOREN_AAX_STEM_FORMAT (0, 1),
    kvAaxStemStereo = KALVOREN_AAX_STEM_FORMAT (1, 2)
};

enum KvAaxCategory : uint32_t
{
    kvAaxCategoryDynamics = 0x00000002
};

enum KvAaxChunkIdentifier : uint32_t
{
    kvAaxChunkAllParameters = KALVOREN_AAX_FOURCC ('e', 'l', 'c', 'k'),
    kvAaxChunkPluginState = KALVOREN_AAX_FOURCC ('j', 'u', 'c', 'e')
};

/** Events the host announces to an instance through notify(). */
enum KvAaxNotification : uint32_t
{
    kvAaxNotifySideChainConnected = 1,
    kvAaxNotifySideChainDisconnected = 2,
    kvAaxNotifyOfflinePassStarting = 3,
    kvAaxNotifyOfflinePassEnded = 4,
    kvAaxNotifyTrackNameChanged = 5 /* data: UTF-8 text, size without terminator */
};

enum KvAaxTaper : int32_t
{
    kvAaxTaperLinear = 0
};

enum
{
    kvAaxMaxParameterIdLength = 63,
    kvAaxMaxParameterNameLength = 31,
    kvAaxShortParameterNameLength = 4
};

/** How one parameter presents itself to the host. */
struct KvAaxParameterInfo
{
    char identifier[kvAaxMaxParameterIdLength + 1];
    char name[kvAaxMaxParameterNameLength + 1];
    char shortName[kvAaxShortParameterNameLength + 1];
    int32_t isDiscrete;
    int32_t numberOfSteps;
    double defaultValue; /* normalised */
    int32_t taper;
    int32_t isAutomatable;
    int32_t isInverted;
};

/** One block of audio. Input and output channels are separate buffers, one per main channel. */
struct KvAaxAudioBlock
{
    const float* const* inputs;
    float* const* outputs;
    int32_t numMainChannels;
    const float* sideChain; /* null when the host routes nothing */
    int32_t numSamples;
};

struct KvAaxViewSize
{
    float width;
    float height;
};

#ifdef __cplusplus

//==============================================================================
// Host side: description

struct KALVOREN_AAX_VISIBLE KvAaxPropertyMap
{
    virtual KvAaxResult addProperty (uint32_t property, int32_t value) = 0;

protected:
    ~KvAaxPropertyMap() = default;
};

struct KALVOREN_AAX_VISIBLE KvAaxComponentDescriptor
{
    virtual KvAaxPropertyMap* newPropertyMap() = 0;
    virtual KvAaxResult addAudioInput() = 0;
    virtual KvAaxResult addAudioOutput() = 0;
    virtual KvAaxResult addSideChainInput() = 0;
    virtual KvAaxResult addMidiNode (int32_t isInput, const char* name) = 0;
    virtual KvAaxResult addMeters (const uint32_t* meterIds, uint32_t count) = 0;
    virtual KvAaxResult addAuxOutputStem (int32_t stemFormat, const char* name) = 0;
    /** Registers the real-time processing of this component, described by the property map. */
    virtual KvAaxResult addProcessing (KvAaxPropertyMap* properties) = 0;

protected:
    ~KvAaxComponentDescriptor() = default;
};

struct KvAaxEffectParameters;
struct KvAaxEffectGui;
typedef KvAaxEffectParameters* (*KvAaxCreateParametersFunction)();
typedef KvAaxEffectGui* (*KvAaxCreateGuiFunction)();

struct KALVOREN_AAX_VISIBLE KvAaxEffectDescriptor
{
    virtual KvAaxComponentDescriptor* newComponentDescriptor() = 0;
    virtual KvAaxResult addComponent (KvAaxComponentDescriptor*) = 0;
    virtual KvAaxResult addName (const char* name) = 0;
    virtual KvAaxResult addCategory (uint32_t categoryBits) = 0;
    virtual KvAaxResult addMeterDescription (uint32_t meterId, const char* name) = 0;
    virtual KvAaxResult setParametersFactory (KvAaxCreateParametersFunction) = 0;
    virtual KvAaxResult setGuiFactory (KvAaxCreateGuiFunction) = 0;

protected:
    ~KvAaxEffectDescriptor() = default;
};

/** The host's answer about stem formats; a host without one supports formats up to index 12. */
struct KALVOREN_AAX_VISIBLE KvAaxStemFormatSupport
{
    /** Returns true when the host states whether it supports the format, and says so in *supported. */
    virtual bool describes (int32_t stemFormat, bool* supported) const = 0;

protected:
    ~KvAaxStemFormatSupport() = default;
};

/** The host record of one plug-in library; opaque to the plug-in. */
struct KvAaxPluginDefinition;

/** The host's object passed to ACFRegisterPlugin. */
struct KALVOREN_AAX_VISIBLE KvAaxDescriptionHost
{
    virtual const KvAaxStemFormatSupport* stemFormatSupport() = 0;
    virtual KvAaxEffectDescriptor* newEffectDescriptor() = 0;
    virtual KvAaxResult addEffect (const char* effectIdentifier, KvAaxEffectDescriptor*) = 0;
    virtual KvAaxResult setManufacturerName (const char*) = 0;
    virtual KvAaxResult addPackageName (const char*) = 0;
    virtual KvAaxResult setPackageVersion (uint32_t) = 0;
    virtual KvAaxPluginDefinition* pluginDefinition() = 0;

protected:
    ~KvAaxDescriptionHost() = default;
};

/** The host's services object passed to ACFStartup; the plug-in holds a reference until ACFShutdown. */
struct KALVOREN_AAX_VISIBLE KvAaxHostServices
{
    virtual void retain() = 0;
    virtual void release() = 0;

protected:
    ~KvAaxHostServices() = default;
};

//==============================================================================
// Host side: one instance

struct KALVOREN_AAX_VISIBLE KvAaxInstanceHost
{
    virtual double sampleRate() const = 0;
    virtual int32_t inputStemFormat() const = 0;
    virtual int32_t outputStemFormat() const = 0;
    virtual bool isOffline() const = 0;

    /** A value changed inside the plug-in (its editor, a restored state); the host updates its view. */
    virtual void parameterValueChanged (const char* parameterId, double normalisedValue) = 0;
    virtual void parameterGestureBegan (const char* parameterId) = 0;
    virtual void parameterGestureEnded (const char* parameterId) = 0;
    virtual void latencyChanged (int32_t samples) = 0;

protected:
    ~KvAaxInstanceHost() = default;
};

//==============================================================================
// Plug-in side

/** One plug-in instance: parameters, chunks, notifications and processing. */
struct KALVOREN_AAX_VISIBLE KvAaxEffectParameters
{
    virtual KvAaxResult initialise (KvAaxInstanceHost*) = 0;
    virtual KvAaxResult uninitialise() = 0;

    virtual KvAaxResult countParameters (int32_t* count) const = 0;
    virtual KvAaxResult describeParameter (int32_t index, KvAaxParameterInfo*) const = 0;
    virtual KvAaxResult findParameter (const char* parameterId, int32_t* index) const = 0;
    virtual KvAaxResult getValue (const char* parameterId, double* normalisedValue) const = 0;
    virtual KvAaxResult setValue (const char* parameterId, double normalisedValue) = 0;
    /** The text for a value, cut to maxCharacters and written with its terminator into text. */
    virtual KvAaxResult
        valueToText (const char* parameterId, double normalisedValue, int32_t maxCharacters, char* text, int32_t textCapacity) const = 0;
    virtual KvAaxResult textToValue (const char* parameterId, const char* text, double* normalisedValue) const = 0;

    virtual KvAaxResult countChunks (int32_t* count) const = 0;
    virtual KvAaxResult chunkIdAt (int32_t index, uint32_t* chunkId) const = 0;
    virtual KvAaxResult chunkSize (uint32_t chunkId, uint32_t* size) = 0;
    virtual KvAaxResult readChunk (uint32_t chunkId, void* data, uint32_t capacity, uint32_t* written) = 0;
    virtual KvAaxResult writeChunk (uint32_t chunkId, const void* data, uint32_t size) = 0;

    virtual KvAaxResult notify (uint32_t notification, const void* data, uint32_t size) = 0;

    /** Real-time: never allocates for blocks up to the prepared length. */
    virtual KvAaxResult process (const KvAaxAudioBlock*) = 0;

    virtual void release() = 0;

protected:
    ~KvAaxEffectParameters() = default;
};

/** The plug-in window of one instance. */
struct KALVOREN_AAX_VISIBLE KvAaxEffectGui
{
    virtual KvAaxResult attach (KvAaxEffectParameters*) = 0;
    /** Creates the view; with a native parent (an X11 window id or HWND) it is placed inside it. */
    virtual KvAaxResult openView (void* nativeParent) = 0;
    virtual KvAaxResult viewSize (KvAaxViewSize*) const = 0;
    virtual KvAaxResult closeView() = 0;
    virtual void release() = 0;

protected:
    ~KvAaxEffectGui() = default;
};

struct KvAaxClassId
{
    uint8_t bytes[16];
};

//==============================================================================
// The seven exports

extern "C"
{
    typedef KvAaxResult (*KvAaxStartupFunction) (KvAaxHostServices*);
    typedef KvAaxResult (*KvAaxRegisterPluginFunction) (KvAaxDescriptionHost*, KvAaxPluginDefinition**);
    typedef KvAaxResult (*KvAaxRegisterComponentFunction) (KvAaxDescriptionHost*, uint32_t index, void** component);
    typedef KvAaxResult (*KvAaxGetClassFactoryFunction) (void* host,
                                                         const KvAaxClassId* classId,
                                                         const KvAaxClassId* interfaceId,
                                                         void** factory);
    typedef int32_t (*KvAaxCanUnloadNowFunction) (void* host);
    typedef KvAaxResult (*KvAaxGetSdkVersionFunction) (uint64_t* version);
    typedef KvAaxResult (*KvAaxShutdownFunction) (void* host);
}

extern "C"
{
    KALVOREN_AAX_EXPORT KvAaxResult ACFStartup (KvAaxHostServices*);
    KALVOREN_AAX_EXPORT KvAaxResult ACFRegisterPlugin (KvAaxDescriptionHost*, KvAaxPluginDefinition**);
    KALVOREN_AAX_EXPORT KvAaxResult ACFRegisterComponent (KvAaxDescriptionHost*, uint32_t index, void** component);
    KALVOREN_AAX_EXPORT KvAaxResult ACFGetClassFactory (void* host,
                                                        const KvAaxClassId* classId,
                                                        const KvAaxClassId* interfaceId,
                                                        void** factory);
    KALVOREN_AAX_EXPORT int32_t ACFCanUnloadNow (void* host);
    KALVOREN_AAX_EXPORT KvAaxResult ACFGetSDKVersion (uint64_t* version);
    KALVOREN_AAX_EXPORT KvAaxResult ACFShutdown (void* host);
}

/** The interface version ACFGetSDKVersion reports: 2.4.0 as major << 32 | minor << 16 | patch. */
static const uint64_t kvAaxInterfaceVersion = ((uint64_t) 2 << 32) | ((uint64_t) 4 << 16);

#endif
