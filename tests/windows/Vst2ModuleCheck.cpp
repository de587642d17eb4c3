// Loads a built Kalvoren VST2 module through its entry point the way a host does, checks
// what it reports and answers, and writes the audio of a fixed test signal to a file.
// The same source builds natively (against Kalvoren.so) and with mingw-w64 (against
// Kalvoren.dll under Wine), so scripts/windows/test-windows.sh can compare the two outputs.
//
//   Vst2ModuleCheck <module> <output.f32> [<editor-screenshot.bmp>]
//
// Exit status 0 when every check passed; each failure is printed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

// Inside Vst2, as in JUCE, so the function types match those the plug-in was built with.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

using namespace Vst2;

namespace
{
// Incremented by check; main turns any nonzero count into exit status 1, but only after every
// check has run.
int failures = 0;

// Records a failure and goes on, so a single run reports every failing check on stderr.
void check (bool condition, const std::string& what)
{
    if (! condition)
    {
        std::fprintf (stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

constexpr int sampleRate = 48000;
constexpr int blockSize = 256;
constexpr int signalLength = sampleRate * 2;

// Answers only the version query, with the SDK's kVstVersion; every other request from the plug-in
// gets 0.
VstIntPtr VSTCALLBACK hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr dispatch (AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

// Noise from an integer generator under a stepped envelope: every platform computes
// exactly the same floats, so only the plug-in's own arithmetic can differ.
std::vector<std::vector<float>> makeInput (int numChannels)
{
    std::vector<std::vector<float>> channels ((size_t) numChannels, std::vector<float> ((size_t) signalLength));
    // A fixed seed, so every run produces the same signal.
    uint32_t state = 0x12345678u;
    const float steps[] = { 0.03f, 0.5f, 0.1f, 0.9f, 0.01f, 0.3f, 0.0f, 0.6f };

    for (int n = 0; n < signalLength; ++n)
    {
        // Each step lasts sampleRate / 4 = 12000 samples, so the 96000 samples visit all eight
        // levels once; sample 30000 gives 30000 / 12000 = 2, which is level 0.1.
        const float envelope = steps[(n / (sampleRate / 4)) % 8];

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // A linear congruential step that wraps modulo 2^32; the channels draw from one
            // generator in turn, so each channel takes every numChannels-th value.
            state = state * 1664525u + 1013904223u;
            // Read as signed and divided by 2^31, the noise lies in [-1, 1); a state of 0x80000000
            // gives exactly -1.
            const float noise = (float) (int32_t) state / 2147483648.0f;
            // Channels 0 and 1 follow the envelope; any further inputs get a steady level of 0.2.
            channels[(size_t) ch][(size_t) n] = noise * (ch < 2 ? envelope : 0.2f);
        }
    }

    return channels;
}

void process (AEffect* effect, std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int start, int length)
{
    // The pointers are offset by start into the full-length buffers, so consecutive calls fill the
    // output in place.
    std::vector<float*> inputs, outputs;
    for (auto& channel : in)
        inputs.push_back (channel.data() + start);
    for (auto& channel : out)
        outputs.push_back (channel.data() + start);
    effect->processReplacing (effect, inputs.data(), outputs.data(), length);
}

std::string readString (AEffect* effect, VstInt32 opcode, VstInt32 index = 0)
{
    // Zeroed, so the result is empty when the plug-in writes nothing; the plug-in must stay within
    // 256 bytes.
    char text[256] = {};
    dispatch (effect, opcode, index, 0, text);
    return text;
}

void checkIdentity (AEffect* effect)
{
    check (effect->magic == kEffectMagic, "magic is 'VstP'");
    check (effect->uniqueID == 0x56726B70, "unique ID is 'Vrkp'");
    check (effect->version == 0x00010100, "version is 1.1.0");
    check (effect->numParams == 5, "five parameters");
    check (effect->numInputs == 4, "four inputs");
    check (effect->numOutputs == 2, "two outputs");
    check (effect->flags == 0x1231, "flags 0x1231, got " + std::to_string (effect->flags));

    check (readString (effect, effGetEffectName) == "Kalvoren", "effect name");
    check (readString (effect, effGetVendorString) == "VARNE-AUDIO", "vendor string");
    char bypass[] = "bypass";
    check (dispatch (effect, effCanDo, 0, 0, bypass) == 1, "can do bypass");

    for (int pin = 0; pin < effect->numInputs; ++pin)
    {
        VstPinProperties properties {};
        // A pin counts as described only when the call answers 1 and fills in a non-empty label.
        check (dispatch (effect, effGetInputProperties, pin, 0, &properties) == 1 && properties.label[0] != 0,
               "input pin " + std::to_string (pin) + " described");
    }

    for (int pin = 0; pin < effect->numOutputs; ++pin)
    {
        VstPinProperties properties {};
        check (dispatch (effect, effGetOutputProperties, pin, 0, &properties) == 1 && properties.label[0] != 0,
               "output pin " + std::to_string (pin) + " described");
    }
}

void checkChunkRoundTrip (AEffect* effect)
{
    // Parameter 0 is the on/off switch, saved as a clean 0 or 1.
    for (int index = 0; index < effect->numParams; ++index)
        effect->setParameter (effect, index, index == 0 ? 0.0f : 0.25f + 0.125f * (float) index);

    // The expected values are read back rather than taken from what was set, so value mapping
    // inside the plug-in does not matter; parameters 1 to 4 were set to 0.375, 0.5, 0.625 and
    // 0.75.
    std::vector<float> saved;
    for (int index = 0; index < effect->numParams; ++index)
        saved.push_back (effect->getParameter (effect, index));

    void* data = nullptr;
    const auto size = dispatch (effect, effGetChunk, 0, 0, &data);
    check (size > 0 && data != nullptr, "chunk saved");
    if (size <= 0 || data == nullptr)
        return;

    // Copies the chunk at once into memory this program owns, before any further call to the
    // plug-in.
    const std::vector<char> chunk ((const char*) data, (const char*) data + size);

    // Sets different values, so a restore that did nothing fails the comparison below.
    for (int index = 0; index < effect->numParams; ++index)
        effect->setParameter (effect, index, index == 0 ? 1.0f : 0.1f);

    std::vector<char> copy (chunk);
    dispatch (effect, effSetChunk, 0, (VstIntPtr) copy.size(), copy.data());

    // The tolerance of 1e-6 allows only rounding, not a changed value.
    for (int index = 0; index < effect->numParams; ++index)
        check (std::fabs (effect->getParameter (effect, index) - saved[(size_t) index]) < 1.0e-6f,
               "parameter " + std::to_string (index) + " restored from the chunk");
}

// Bypassed, the main input passes through untouched.
void checkBypass (AEffect* effect)
{
    auto in = makeInput (effect->numInputs);
    std::vector<std::vector<float>> out ((size_t) effect->numOutputs, std::vector<float> ((size_t) signalLength));

    // Only the first half second is processed: 94 blocks of 256, and the last one ends at sample
    // 24064, still inside the buffers.
    check (dispatch (effect, effSetBypass, 0, 1) == 1, "bypass accepted");
    for (int start = 0; start < sampleRate / 2; start += blockSize)
        process (effect, in, out, start, blockSize);
    dispatch (effect, effSetBypass, 0, 0);

    float largest = 0.0f;
    // Output channel ch is compared with input channel ch, so inputs beyond numOutputs are not
    // compared.
    for (int ch = 0; ch < effect->numOutputs; ++ch)
        for (int n = 0; n < sampleRate / 2; ++n)
            largest = std::fmax (largest, std::fabs (out[(size_t) ch][(size_t) n] - in[(size_t) ch][(size_t) n]));

    check (largest < 1.0e-6f, "bypassed output equals the input (largest difference " + std::to_string (largest) + ")");
}

bool writeOutput (AEffect* effect, const char* path)
{
    auto in = makeInput (effect->numInputs);
    std::vector<std::vector<float>> out ((size_t) effect->numOutputs, std::vector<float> ((size_t) signalLength));

    // Blocks of varying length, as hosts deliver them.
    for (int start = 0, i = 0; start < signalLength; ++i)
    {
        // The lengths run 256, 101, 102, 256, 104, 105, 256 and so on. The others reach at most
        // 100 + 96 = 196, so no block exceeds the blockSize given to the plug-in, and the last
        // block is cut to what remains.
        const int length = std::min (signalLength - start, i % 3 == 0 ? blockSize : 100 + i % 97);
        process (effect, in, out, start, length);
        start += length;
    }

    bool finite = true;
    for (auto& channel : out)
        for (auto sample : channel)
            finite = finite && std::isfinite (sample);
    // One non-finite sample anywhere fails this check, but the file is still written so it can be
    // compared.
    check (finite, "output is finite");

    auto* file = std::fopen (path, "wb");
    if (file == nullptr)
        return false;
    // Writes one channel after another, not interleaved, as raw native floats: 2 outputs x 96000 x
    // 4 = 768000 bytes.
    for (auto& channel : out)
        std::fwrite (channel.data(), sizeof (float), channel.size(), file);
    return std::fclose (file) == 0;
}

#if defined(_WIN32)
// Writes the window's pixels as a 24-bit BMP and tells whether the editor drew anything.
bool captureWindow (HWND window, const char* path)
{
    RECT area {};
    GetClientRect (window, &area);
    const int width = area.right, height = area.bottom;
    if (width <= 0 || height <= 0)
        return false;

    HDC windowDC = GetDC (window);
    HDC memoryDC = CreateCompatibleDC (windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap (windowDC, width, height);
    auto* previous = SelectObject (memoryDC, bitmap);
    // Copies the window's current pixels into the memory bitmap, which is deselected again before
    // GetDIBits reads it.
    BitBlt (memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
    SelectObject (memoryDC, previous);

    BITMAPINFOHEADER header {};
    header.biSize = sizeof (header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Each row is padded to a multiple of four bytes: a width of 261 needs 783 bytes, which rounds
    // up to 784.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<unsigned char> pixels ((size_t) (stride * height));
    GetDIBits (memoryDC, bitmap, 0, (UINT) height, pixels.data(), (BITMAPINFO*) &header, DIB_RGB_COLORS);

    DeleteObject (bitmap);
    DeleteDC (memoryDC);
    ReleaseDC (window, windowDC);

    BITMAPFILEHEADER fileHeader {};
    fileHeader.bfType = 0x4d42;
    fileHeader.bfOffBits = sizeof (fileHeader) + sizeof (header);
    fileHeader.bfSize = fileHeader.bfOffBits + (DWORD) pixels.size();
    if (auto* file = std::fopen (path, "wb"))
    {
        std::fwrite (&fileHeader, sizeof (fileHeader), 1, file);
        std::fwrite (&header, sizeof (header), 1, file);
        std::fwrite (pixels.data(), 1, pixels.size(), file);
        std::fclose (file);
    }

    // Collects only the colour bytes and leaves out the row padding, so the padding bytes never
    // count as differences.
    std::vector<unsigned char> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            colours.push_back (pixels[(size_t) (y * stride + x)]);
    const auto first = colours.front();
    int differing = 0;
    for (auto c : colours)
        differing += c != first ? 1 : 0;
    // True when more than a tenth of the colour bytes differ from the first one; a 260 by 550 area
    // has 429000 bytes, so more than 42900 must differ.
    return differing > (int) colours.size() / 10;
}

void checkEditor (AEffect* effect, const char* screenshot)
{
    ERect* rect = nullptr;
    dispatch (effect, effEditGetRect, 0, 0, &rect);
    check (rect != nullptr && rect->right > rect->left && rect->bottom > rect->top, "editor size reported");
    if (rect == nullptr)
        return;

    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"KalvorenCheckHost";
    RegisterClassW (&windowClass);

    RECT frame { 0, 0, width, height };
    // Grows the rectangle by the frame and the title bar, so the client area is exactly the
    // editor's size.
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowW (L"KalvorenCheckHost", L"Kalvoren", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    check (window != nullptr, "host window created");
    if (window == nullptr)
        return;

    check (dispatch (effect, effEditOpen, 0, 0, window) != 0, "editor opened");

    const auto started = GetTickCount();
    // About two seconds of pumping messages and sending effEditIdle every 20 ms; the unsigned
    // DWORD subtraction stays right even if the tick counter wraps.
    while (GetTickCount() - started < 2000)
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        dispatch (effect, effEditIdle);
        Sleep (20);
    }

    // Expects the editor to be a child of the host window; without one, the whole host window is
    // captured.
    HWND editor = GetWindow (window, GW_CHILD);
    check (editor != nullptr, "editor is a child of the host window");
    check (captureWindow (editor != nullptr ? editor : window, screenshot), "editor drew its interface");

    dispatch (effect, effEditClose);
    DestroyWindow (window);
}
#endif

using EntryPoint = AEffect*(VSTCALLBACK*) (audioMasterCallback);

EntryPoint loadEntryPoint (const char* path)
{
#if defined(_WIN32)
    // The module is never freed, because the effect's code lives in it for the rest of the run.
    auto* module = LoadLibraryA (path);
    return module != nullptr ? (EntryPoint) (void*) GetProcAddress (module, "VSTPluginMain") : nullptr;
#else
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here and
    // dlerror's message is printed.
    auto* module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        std::fprintf (stderr, "%s\n", dlerror());
    return module != nullptr ? (EntryPoint) dlsym (module, "VSTPluginMain") : nullptr;
#endif
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <module> <output.f32> [<editor-screenshot.bmp>]\n", argv[0]);
        return 2;
    }

    auto entryPoint = loadEntryPoint (argv[1]);
    if (entryPoint == nullptr)
    {
        std::fprintf (stderr, "FAILED: %s has no VSTPluginMain\n", argv[1]);
        return 1;
    }

    auto* effect = entryPoint (hostCallback);
    if (effect == nullptr)
    {
        std::fprintf (stderr, "FAILED: VSTPluginMain returned no effect\n");
        return 1;
    }

    // The sample rate and block size are set before effMainsChanged 1 turns processing on, and
    // processing is turned off again before effClose.
    dispatch (effect, effOpen);
    checkIdentity (effect);
    dispatch (effect, effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effect, effSetBlockSize, 0, blockSize);
    dispatch (effect, effMainsChanged, 0, 1);

    // The output is written first, before the bypass and chunk checks change any state, so the
    // file reflects the parameters as they are just after effOpen.
    check (writeOutput (effect, argv[2]), "output written");
    checkBypass (effect);
    checkChunkRoundTrip (effect);

#if defined(_WIN32)
    // The editor check runs only on Windows, and only when a screenshot path is given.
    if (argc > 3)
        checkEditor (effect, argv[3]);
#endif

    dispatch (effect, effMainsChanged, 0, 0);
    dispatch (effect, effClose);

    std::printf ("%s: %s\n", argv[1], failures == 0 ? "all checks passed" : "checks failed");
    return failures == 0 ? 0 : 1;
}
