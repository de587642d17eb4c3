#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class LiveSession;

/**
    The plug-in's face in a window of its own, under a bar with the audio settings, the
    device in use and, where input and output share an ALSA device, the input's mute switch.
*/
class LiveWindow : public juce::DocumentWindow
{
public:
    explicit LiveWindow (LiveSession& session);
    ~LiveWindow() override;

    void closeButtonPressed() override;

private:
    /** The bar and the editor below it; follows the editor's size as it zooms. */
    class Content;

    LiveSession& session;
};
