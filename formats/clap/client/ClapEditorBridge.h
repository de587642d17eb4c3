#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KalvorenClapInterface.h"

#include <memory>

class ClapLinuxEventLoop;

/**
    The plug-in window of one instance: the processor's own editor, embedded in the host's
    window (X11 on Linux, Win32 on Windows). The host's scale and the user's zoom set its
    size; when the editor changes size the host is asked to follow.
*/
class ClapEditorBridge final : private juce::ComponentListener
{
public:
    explicit ClapEditorBridge (juce::AudioProcessor&);
    ~ClapEditorBridge() override;

    void attachHost (const KvClapHost*) noexcept;

    /** The window system this build embeds in. */
    static const char* windowApi() noexcept;

    static bool isApiSupported (const char* api, bool isFloating) noexcept;
    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height) const;
    bool setParent (const KvClapWindow&);
    bool show();
    bool hide();

    bool isOpen() const noexcept { return editor != nullptr; }

    /** The host's main-loop calls that drive JUCE's event loop on Linux while a window is open. */
    void onFd (int fd);
    void onTimer (KvClapId);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    const KvClapHost* host = nullptr;
    const KvClapHostGui* hostGui = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<ClapLinuxEventLoop> eventLoop;
    double hostScale = 1.0;
    uint32_t knownWidth = 0, knownHeight = 0; // the size the host last learnt

    JUCE_DECLARE_NON_COPYABLE (ClapEditorBridge)
};
