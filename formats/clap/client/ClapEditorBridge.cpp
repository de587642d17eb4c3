#include "ClapEditorBridge.h"

#include "ClapHostExtension.h"
#include "ClapLinuxEventLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** The host's scale as the editor takes it. The editor holds the window within what a screen
    can show; the figure only has to stay a positive float on its way there. */
float editorScale (double hostScale) noexcept
{
    return (float) std::clamp (hostScale, (double) std::numeric_limits<float>::min(), (double) std::numeric_limits<float>::max());
}
} // namespace

ClapEditorBridge::ClapEditorBridge (juce::AudioProcessor& p)
    : processor (p)
{
}

ClapEditorBridge::~ClapEditorBridge() { destroy(); }

void ClapEditorBridge::attachHost (const KvClapHost* newHost) noexcept
{
    host = newHost;
    hostGui = clapHostExtension<KvClapHostGui> (host, KV_CLAP_EXT_GUI);
}

const char* ClapEditorBridge::windowApi() noexcept
{
#if defined(_WIN32)
    return KV_CLAP_WINDOW_API_WIN32;
#else
    return KV_CLAP_WINDOW_API_X11;
#endif
}

bool ClapEditorBridge::isApiSupported (const char* api, bool isFloating) noexcept
{
    // Embedded only: the editor has no window frame of its own.
    return ! isFloating && api != nullptr && std::strcmp (api, windowApi()) == 0;
}

bool ClapEditorBridge::create (const char* api, bool isFloating)
{
    if (editor != nullptr || ! isApiSupported (api, isFloating))
        return false;

    try
    {
        // The host calls the window's functions on its main thread: that is JUCE's message thread.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        editor.reset (processor.createEditorIfNeeded());

        if (editor == nullptr)
            return false;

        editor->setScaleFactor (editorScale (hostScale));
        getSize (knownWidth, knownHeight);
        editor->addComponentListener (this);
        eventLoop = ClapLinuxEventLoop::attach (host);
        return true;
    }
    catch (...)
    {
        editor.reset();
        return false;
    }
}

void ClapEditorBridge::destroy()
{
    if (editor == nullptr)
        return;

    editor->removeComponentListener (this);
    // The processor lets go of its editor before the editor goes.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    eventLoop.reset();
}

bool ClapEditorBridge::setScale (double scale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;

    hostScale = scale;

    if (editor != nullptr)
        editor->setScaleFactor (editorScale (scale));

    return true;
}

bool ClapEditorBridge::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    // The face with the host's scale and the user's zoom applied, in the host's pixels.
    const auto bounds = editor->getBoundsInParent();
    width = (uint32_t) bounds.getWidth();
    height = (uint32_t) bounds.getHeight();
    return true;
}

bool ClapEditorBridge::setSize (uint32_t width, uint32_t height) const
{
    // The size follows the zoom, not the host's frame: only the current one is accepted.
    uint32_t currentWidth = 0, currentHeight = 0;
    return getSize (currentWidth, currentHeight) && width == currentWidth && height == currentHeight;
}

bool ClapEditorBridge::setParent (const KvClapWindow& window)
{
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, windowApi()) != 0)
        return false;

#if defined(_WIN32)
    auto* parent = window.win32;
#else
    auto* parent = (void*) (uintptr_t) window.x11;
#endif

    if (parent == nullptr)
        return false;

    editor->setVisible (true);
    editor->addToDesktop (0, parent);
    return true;
}

bool ClapEditorBridge::show()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (true);
    return true;
}

bool ClapEditorBridge::hide()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (false);
    return true;
}

void ClapEditorBridge::onFd (int fd)
{
    if (eventLoop != nullptr)
        eventLoop->onFd (fd);
}

void ClapEditorBridge::onTimer (KvClapId timer)
{
    if (eventLoop != nullptr)
        eventLoop->onTimer (timer);
}

void ClapEditorBridge::componentMovedOrResized (juce::Component&, bool, bool)
{
    // A new scale arrives as a transform, which JUCE reports as neither move nor resize.
    uint32_t width = 0, height = 0;

    if (! getSize (width, height) || (width == knownWidth && height == knownHeight))
        return;

    knownWidth = width;
    knownHeight = height;

    if (hostGui != nullptr && hostGui->requestResize != nullptr)
        hostGui->requestResize (host, width, height);
}
