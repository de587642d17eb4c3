/*
 * Declares, as plain C structs, enums and macros, the binary interface a CLAP host and this
 * plug-in exchange. It covers the host table, events, the process block, the plug-in and factory
 * tables, and the exported entry point. It also declares the extension tables for audio ports and
 * their configurations, parameters, state, latency, tail, thread checks, GUI, file descriptors and
 * timers. A side asks for an extension by its identifier string and gets back a table of function
 * pointers; each function in the plug-in and host tables takes that side's table first, so it can
 * find its own instance. The static asserts at the end pin sizes and offsets on 64-bit targets.
 */
#pragma once

/*
    What crosses between a CLAP host and the Kalvoren plug-in, written for this project: the
    part of the CLAP 1.x binary interface Kalvoren and its test host use. Every struct here
    has the layout a CLAP host expects (C layout, natural alignment, the host's and plug-in's
    function tables in their published order), and every identifier string and constant has
    the value hosts know. The names are this project's own.

    Objects are owned by whoever made them: the plug-in's descriptor, factory and function
    tables live as long as the module; a host's tables live as long as the host.
*/

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
    // Makes the entry symbol visible from outside the module; elsewhere, default visibility
    // exports it even when other symbols are hidden.
    #define KALVOREN_CLAP_EXPORT __declspec(dllexport)
#else
    #define KALVOREN_CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

#ifdef __cplusplus
// C linkage keeps names unmangled, so a host finds the entry symbol under its plain name.
extern "C"
{
#endif

    // Ids for parameters, port configurations, ports and timers.
    typedef uint32_t KvClapId;
// All bits set, meaning no id, as getPort answers for the side-chain's in-place pair.
#define KV_CLAP_INVALID_ID UINT32_MAX

/** Lengths of the fixed text fields, terminator included. */
#define KV_CLAP_NAME_SIZE 256
#define KV_CLAP_PATH_SIZE 1024

    typedef struct KvClapVersion
    {
        uint32_t major;
        uint32_t minor;
        uint32_t revision;
    } KvClapVersion;

/** The interface version Kalvoren is written against; hosts accept any 1.x. */
#define KV_CLAP_VERSION_INIT \
    {                        \
        1, 1, 0              \
    }

    //==============================================================================
    // Host

    typedef struct KvClapHost
    {
        KvClapVersion clapVersion;
        // The host's own pointer; the plug-in does not look inside it.
        void* hostData;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        // Answers the host's table for an extension identifier, or null when the host lacks it.
        const void* (*getExtension) (const struct KvClapHost*, const char* extensionId);
        void (*requestRestart) (const struct KvClapHost*);
        void (*requestProcess) (const struct KvClapHost*);
        // Asks the host to call the plug-in's onMainThread on the main thread.
        void (*requestCallback) (const struct KvClapHost*);
    } KvClapHost;

    //==============================================================================
    // Events

#define KV_CLAP_CORE_EVENT_SPACE_ID 0

    // Bits for the flags field of an event header.
    enum
    {
        kvClapEventIsLive = 1 << 0,
        kvClapEventDontRecord = 1 << 1
    };

    // Types within the core event space; the values must match those hosts send, and the parameter
    // bridge acts only on parameter values.
    enum
    {
        kvClapEventNoteOn = 0,
        kvClapEventNoteOff = 1,
        kvClapEventNoteChoke = 2,
        kvClapEventNoteEnd = 3,
        kvClapEventNoteExpression = 4,
        kvClapEventParamValue = 5,
        kvClapEventParamMod = 6,
        kvClapEventParamGestureBegin = 7,
        kvClapEventParamGestureEnd = 8,
        kvClapEventTransport = 9,
        kvClapEventMidi = 10,
        kvClapEventMidiSysex = 11,
        kvClapEventMidi2 = 12
    };

    typedef struct KvClapEventHeader
    {
        uint32_t size; // of the whole event, header included
        uint32_t time; // sample offset within the block
        // The numbering that type belongs to: KV_CLAP_CORE_EVENT_SPACE_ID for the types above.
        uint16_t spaceId;
        uint16_t type;
        uint32_t flags;
    } KvClapEventHeader;

    typedef struct KvClapEventParamValue
    {
        KvClapEventHeader header;
        KvClapId paramId;
        void* cookie;
        int32_t noteId; // -1 for any
        // portIndex, channel and key use -1 for any, as noteId does.
        int16_t portIndex;
        int16_t channel;
        int16_t key;
        double value;
    } KvClapEventParamValue;

    typedef struct KvClapEventParamGesture
    {
        KvClapEventHeader header;
        // Begin and end events share this shape and are told apart by the header's type.
        KvClapId paramId;
    } KvClapEventParamGesture;

    /** Events a host hands over, sorted by time. */
    typedef struct KvClapInputEvents
    {
        void* ctx;
        // Both functions receive the list itself; runSlices treats a list missing either function
        // as empty.
        uint32_t (*size) (const struct KvClapInputEvents*);
        const KvClapEventHeader* (*get) (const struct KvClapInputEvents*, uint32_t index);
    } KvClapInputEvents;

    /** Events a plug-in sends; the host copies each one. */
    typedef struct KvClapOutputEvents
    {
        void* ctx;
        // Answers false when the host cannot take the event.
        bool (*tryPush) (const struct KvClapOutputEvents*, const KvClapEventHeader*);
    } KvClapOutputEvents;

    //==============================================================================
    // Processing

    typedef struct KvClapAudioBuffer
    {
        // The host fills one of the two arrays; the instance reads data64 when it is non-null and
        // data32 otherwise.
        float** data32;
        double** data64;
        uint32_t channelCount;
        uint32_t latency;
        // One bit per channel, set when every sample of that channel has the same value.
        uint64_t constantMask;
    } KvClapAudioBuffer;

    /** Only its address crosses: Kalvoren reads nothing of the transport. */
    struct KvClapEventTransport;

    typedef struct KvClapProcess
    {
        int64_t steadyTime;
        // The number of frames in the block; process refuses a block longer than the maximum given
        // to activate.
        uint32_t framesCount;
        const struct KvClapEventTransport* transport;
        // Arrays of audioInputsCount and audioOutputsCount ports; the instance takes index 0 as
        // main and input 1 as the side-chain.
        const KvClapAudioBuffer* audioInputs;
        KvClapAudioBuffer* audioOutputs;
        uint32_t audioInputsCount;
        uint32_t audioOutputsCount;
        const KvClapInputEvents* inEvents;
        const KvClapOutputEvents* outEvents;
    } KvClapProcess;

    typedef int32_t KvClapProcessStatus;

    // The instance answers only kvClapProcessError or kvClapProcessContinue.
    enum
    {
        kvClapProcessError = 0,
        kvClapProcessContinue = 1,
        kvClapProcessContinueIfNotQuiet = 2,
        kvClapProcessTail = 3,
        kvClapProcessSleep = 4
    };

    //==============================================================================
    // Plug-in

    typedef struct KvClapPluginDescriptor
    {
        KvClapVersion clapVersion;
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manualUrl;
        const char* supportUrl;
        const char* version;
        const char* description;
        const char* const* features; // null-terminated
    } KvClapPluginDescriptor;

    typedef struct KvClapPlugin
    {
        const KvClapPluginDescriptor* desc;
        // Set to the instance, so each table function can reach it.
        void* pluginData;
        // The functions must stay in this order; the static assert below checks only the table's
        // total size.
        bool (*init) (const struct KvClapPlugin*);
        void (*destroy) (const struct KvClapPlugin*);
        bool (*activate) (const struct KvClapPlugin*, double sampleRate, uint32_t minFramesCount, uint32_t maxFramesCount);
        void (*deactivate) (const struct KvClapPlugin*);
        bool (*startProcessing) (const struct KvClapPlugin*);
        void (*stopProcessing) (const struct KvClapPlugin*);
        void (*reset) (const struct KvClapPlugin*);
        KvClapProcessStatus (*process) (const struct KvClapPlugin*, const KvClapProcess*);
        const void* (*getExtension) (const struct KvClapPlugin*, const char* extensionId);
        void (*onMainThread) (const struct KvClapPlugin*);
    } KvClapPlugin;

#define KV_CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

    typedef struct KvClapPluginFactory
    {
        uint32_t (*getPluginCount) (const struct KvClapPluginFactory*);
        const KvClapPluginDescriptor* (*getPluginDescriptor) (const struct KvClapPluginFactory*, uint32_t index);
        // Answers a plug-in table for the descriptor with pluginId, made for this host.
        const KvClapPlugin* (*createPlugin) (const struct KvClapPluginFactory*, const KvClapHost*, const char* pluginId);
    } KvClapPluginFactory;

    /** The module's one exported symbol, named "clap_entry". */
    typedef struct KvClapPluginEntry
    {
        KvClapVersion clapVersion;
        bool (*init) (const char* pluginPath);
        void (*deinit) (void);
        // Asked by identifier, such as KV_CLAP_PLUGIN_FACTORY_ID.
        const void* (*getFactory) (const char* factoryId);
    } KvClapPluginEntry;

#define KV_CLAP_ENTRY_SYMBOL "clap_entry"

    //==============================================================================
    // Audio ports

#define KV_CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
// Port type strings; getPort and getConfiguration use mono for one channel and stereo otherwise.
#define KV_CLAP_PORT_MONO "mono"
#define KV_CLAP_PORT_STEREO "stereo"

    enum
    {
        kvClapAudioPortIsMain = 1 << 0,
        // Every port the instance describes sets this bit.
        kvClapAudioPortSupports64Bits = 1 << 1,
        kvClapAudioPortPrefers64Bits = 1 << 2,
        kvClapAudioPortRequiresCommonSampleSize = 1 << 3
    };

    typedef struct KvClapAudioPortInfo
    {
        KvClapId id;
        char name[KV_CLAP_NAME_SIZE];
        uint32_t flags;
        uint32_t channelCount;
        const char* portType;
        // Id of the port on the other side that may share this port's buffer, or
        // KV_CLAP_INVALID_ID.
        KvClapId inPlacePair;
    } KvClapAudioPortInfo;

    typedef struct KvClapPluginAudioPorts
    {
        uint32_t (*count) (const KvClapPlugin*, bool isInput);
        bool (*get) (const KvClapPlugin*, uint32_t index, bool isInput, KvClapAudioPortInfo*);
    } KvClapPluginAudioPorts;

#define KV_CLAP_EXT_AUDIO_PORTS_CONFIG "clap.audio-ports-config"

    typedef struct KvClapAudioPortsConfig
    {
        // The instance uses each configuration's index as its id.
        KvClapId id;
        char name[KV_CLAP_NAME_SIZE];
        uint32_t inputPortCount;
        uint32_t outputPortCount;
        bool hasMainInput;
        uint32_t mainInputChannelCount;
        const char* mainInputPortType;
        bool hasMainOutput;
        uint32_t mainOutputChannelCount;
        const char* mainOutputPortType;
    } KvClapAudioPortsConfig;

    typedef struct KvClapPluginAudioPortsConfig
    {
        uint32_t (*count) (const KvClapPlugin*);
        bool (*get) (const KvClapPlugin*, uint32_t index, KvClapAudioPortsConfig*);
        bool (*select) (const KvClapPlugin*, KvClapId configId);
    } KvClapPluginAudioPortsConfig;

    //==============================================================================
    // Parameters

#define KV_CLAP_EXT_PARAMS "clap.params"

    enum
    {
        // Bit values as hosts know them; the bit positions missing from this list are not declared
        // here.
        kvClapParamIsStepped = 1 << 0,
        kvClapParamIsPeriodic = 1 << 1,
        kvClapParamIsHidden = 1 << 2,
        kvClapParamIsReadonly = 1 << 3,
        kvClapParamIsBypass = 1 << 4,
        kvClapParamIsAutomatable = 1 << 5,
        kvClapParamIsModulatable = 1 << 10,
        kvClapParamRequiresProcess = 1 << 15
    };

    typedef struct KvClapParamInfo
    {
        KvClapId id;
        uint32_t flags;
        void* cookie;
        char name[KV_CLAP_NAME_SIZE];
        // A path-like grouping for the parameter, holding at most KV_CLAP_PATH_SIZE bytes with its
        // terminator.
        char module[KV_CLAP_PATH_SIZE];
        double minValue;
        double maxValue;
        double defaultValue;
    } KvClapParamInfo;

    typedef struct KvClapPluginParams
    {
        uint32_t (*count) (const KvClapPlugin*);
        bool (*getInfo) (const KvClapPlugin*, uint32_t paramIndex, KvClapParamInfo*);
        bool (*getValue) (const KvClapPlugin*, KvClapId, double* value);
        bool (*valueToText) (const KvClapPlugin*, KvClapId, double value, char* text, uint32_t capacity);
        bool (*textToValue) (const KvClapPlugin*, KvClapId, const char* text, double* value);
        // Takes input events and sends output events outside process.
        void (*flush) (const KvClapPlugin*, const KvClapInputEvents*, const KvClapOutputEvents*);
    } KvClapPluginParams;

    enum
    {
        // Flags for rescan; loadState passes kvClapParamRescanValues.
        kvClapParamRescanValues = 1 << 0,
        kvClapParamRescanText = 1 << 1,
        kvClapParamRescanInfo = 1 << 2,
        kvClapParamRescanAll = 1 << 3
    };

    typedef struct KvClapHostParams
    {
        void (*rescan) (const KvClapHost*, uint32_t flags);
        void (*clear) (const KvClapHost*, KvClapId, uint32_t flags);
        void (*requestFlush) (const KvClapHost*);
    } KvClapHostParams;

    //==============================================================================
    // State

#define KV_CLAP_EXT_STATE "clap.state"

    /** read answers the bytes read, 0 at the end, -1 on error. */
    typedef struct KvClapInputStream
    {
        void* ctx;
        int64_t (*read) (const struct KvClapInputStream*, void* buffer, uint64_t size);
    } KvClapInputStream;

    /** write answers the bytes written (possibly fewer than asked), -1 on error. */
    typedef struct KvClapOutputStream
    {
        void* ctx;
        int64_t (*write) (const struct KvClapOutputStream*, const void* buffer, uint64_t size);
    } KvClapOutputStream;

    typedef struct KvClapPluginState
    {
        bool (*save) (const KvClapPlugin*, const KvClapOutputStream*);
        bool (*load) (const KvClapPlugin*, const KvClapInputStream*);
    } KvClapPluginState;

    typedef struct KvClapHostState
    {
        // Tells the host that the plug-in's saved state has changed.
        void (*markDirty) (const KvClapHost*);
    } KvClapHostState;

    //==============================================================================
    // Latency, tail, threads

#define KV_CLAP_EXT_LATENCY "clap.latency"

    typedef struct KvClapPluginLatency
    {
        // Latency in samples.
        uint32_t (*get) (const KvClapPlugin*);
    } KvClapPluginLatency;

#define KV_CLAP_EXT_TAIL "clap.tail"

    typedef struct KvClapPluginTail
    {
        // Tail in samples; the instance reports the int32 maximum for a non-finite tail.
        uint32_t (*get) (const KvClapPlugin*);
    } KvClapPluginTail;

#define KV_CLAP_EXT_THREAD_CHECK "clap.thread-check"

    typedef struct KvClapHostThreadCheck
    {
        // Each answers whether the calling thread is the host's main or audio thread.
        bool (*isMainThread) (const KvClapHost*);
        bool (*isAudioThread) (const KvClapHost*);
    } KvClapHostThreadCheck;

    //==============================================================================
    // GUI

#define KV_CLAP_EXT_GUI "clap.gui"
// Window API names; KvClapWindow's handle is read from the union member that matches api.
#define KV_CLAP_WINDOW_API_WIN32 "win32"
#define KV_CLAP_WINDOW_API_X11 "x11"

    typedef struct KvClapWindow
    {
        const char* api;
        union
        {
            void* cocoa;
            // X11 windows are integer ids rather than pointers, hence the unsigned long member.
            unsigned long x11;
            void* win32;
            void* ptr;
        };
    } KvClapWindow;

    typedef struct KvClapGuiResizeHints
    {
        bool canResizeHorizontally;
        bool canResizeVertically;
        bool preserveAspectRatio;
        // Used only when preserveAspectRatio is set.
        uint32_t aspectRatioWidth;
        uint32_t aspectRatioHeight;
    } KvClapGuiResizeHints;

    typedef struct KvClapPluginGui
    {
        bool (*isApiSupported) (const KvClapPlugin*, const char* api, bool isFloating);
        bool (*getPreferredApi) (const KvClapPlugin*, const char** api, bool* isFloating);
        bool (*create) (const KvClapPlugin*, const char* api, bool isFloating);
        void (*destroy) (const KvClapPlugin*);
        bool (*setScale) (const KvClapPlugin*, double scale);
        bool (*getSize) (const KvClapPlugin*, uint32_t* width, uint32_t* height);
        bool (*canResize) (const KvClapPlugin*);
        bool (*getResizeHints) (const KvClapPlugin*, KvClapGuiResizeHints*);
        // Rewrites the proposed size in place to one the plug-in accepts.
        bool (*adjustSize) (const KvClapPlugin*, uint32_t* width, uint32_t* height);
        bool (*setSize) (const KvClapPlugin*, uint32_t width, uint32_t height);
        bool (*setParent) (const KvClapPlugin*, const KvClapWindow*);
        bool (*setTransient) (const KvClapPlugin*, const KvClapWindow*);
        void (*suggestTitle) (const KvClapPlugin*, const char* title);
        bool (*show) (const KvClapPlugin*);
        bool (*hide) (const KvClapPlugin*);
    } KvClapPluginGui;

    typedef struct KvClapHostGui
    {
        void (*resizeHintsChanged) (const KvClapHost*);
        bool (*requestResize) (const KvClapHost*, uint32_t width, uint32_t height);
        bool (*requestShow) (const KvClapHost*);
        bool (*requestHide) (const KvClapHost*);
        // wasDestroyed tells whether the window is gone rather than just hidden.
        void (*closed) (const KvClapHost*, bool wasDestroyed);
    } KvClapHostGui;

#define KV_CLAP_EXT_POSIX_FD_SUPPORT "clap.posix-fd-support"

    enum
    {
        // Bits for which descriptor conditions to watch or report.
        kvClapPosixFdRead = 1 << 0,
        kvClapPosixFdWrite = 1 << 1,
        kvClapPosixFdError = 1 << 2
    };

    typedef struct KvClapPluginPosixFdSupport
    {
        void (*onFd) (const KvClapPlugin*, int fd, uint32_t flags);
    } KvClapPluginPosixFdSupport;

    typedef struct KvClapHostPosixFdSupport
    {
        bool (*registerFd) (const KvClapHost*, int fd, uint32_t flags);
        bool (*modifyFd) (const KvClapHost*, int fd, uint32_t flags);
        bool (*unregisterFd) (const KvClapHost*, int fd);
    } KvClapHostPosixFdSupport;

#define KV_CLAP_EXT_TIMER_SUPPORT "clap.timer-support"

    typedef struct KvClapPluginTimerSupport
    {
        void (*onTimer) (const KvClapPlugin*, KvClapId timerId);
    } KvClapPluginTimerSupport;

    typedef struct KvClapHostTimerSupport
    {
        // Writes the new timer's id through timerId; onTimer later receives that id.
        bool (*registerTimer) (const KvClapHost*, uint32_t periodMs, KvClapId* timerId);
        bool (*unregisterTimer) (const KvClapHost*, KvClapId timerId);
    } KvClapHostTimerSupport;

#ifdef __cplusplus
} // extern "C"

// The layouts hosts were built against, on the 64-bit targets Kalvoren ships for.
static_assert (sizeof (void*) != 8 || sizeof (KvClapHost) == 88, "host table");
// Always 4 + 4 + 2 + 2 + 4 = 16 bytes with no padding, so the assert holds on every target.
static_assert (sizeof (KvClapEventHeader) == 16, "event header");
static_assert (sizeof (void*) != 8 || sizeof (KvClapEventParamValue) == 56, "parameter value event");
// The header's 16 bytes plus paramId's 4 make 20, padded to 24 for cookie, which ends at 32.
// noteId brings 36 and the three int16 fields 42, so padding moves value to 48 and the event ends
// at 56.
static_assert (sizeof (void*) != 8 || offsetof (KvClapEventParamValue, value) == 48, "parameter value event");
static_assert (sizeof (void*) != 8 || sizeof (KvClapAudioBuffer) == 32, "audio buffer");
// 8 + 4 + 4 bytes of padding + 8 + 8 + 8 + 4 + 4 + 8 + 8 = 64.
static_assert (sizeof (void*) != 8 || sizeof (KvClapProcess) == 64, "process block");
static_assert (sizeof (void*) != 8 || sizeof (KvClapPluginDescriptor) == 88, "descriptor");
// Twelve pointer-sized members: 12 × 8 = 96.
static_assert (sizeof (void*) != 8 || sizeof (KvClapPlugin) == 96, "plug-in table");
// 4 + 256 + 4 + 4 = 268, padded to 272 for portType; then 8 + 4 and padding give 288.
static_assert (sizeof (void*) != 8 || sizeof (KvClapAudioPortInfo) == 288, "audio port info");
static_assert (sizeof (void*) != 8 || offsetof (KvClapAudioPortsConfig, mainOutputPortType) == 296, "audio ports configuration");
// 4 + 4 + 8 + 256 + 1024 + 3 × 8 = 1320.
static_assert (sizeof (void*) != 8 || sizeof (KvClapParamInfo) == 1320, "parameter info");
// An api pointer plus an 8-byte union.
static_assert (sizeof (void*) != 8 || sizeof (KvClapWindow) == 16, "window");
#endif
