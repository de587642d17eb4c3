#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace juce
{
// The framework's own plug-in wrappers drive the Linux message loop through this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace EditorTestSupport
{
/** Runs the message loop (timers, async updates, X events) for a while. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** One of the artwork PNGs, read from the files the deliverables embed. */
inline juce::Image loadAsset (const char* name)
{
    return juce::ImageCache::getFromFile (juce::File (KALVOREN_ASSETS_DIR).getChildFile (juce::String (name) + ".png"));
}

/** What the editor paints, as one software-rendered image of the whole window. */
inline juce::Image render (juce::Component& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

/** Number of pixels inside an area of two images whose colours are not identical,
    leaving out any pixel for which skip returns true. */
template <typename Skip>
int countDifferences (const juce::Image& actual, const juce::Image& expected, juce::Rectangle<int> area, Skip skip)
{
    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
    int differences = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! skip (x, y) && a.getPixelColour (x, y).getARGB() != e.getPixelColour (x, y).getARGB())
                ++differences;

    return differences;
}

inline int countDifferences (const juce::Image& actual, const juce::Image& expected, juce::Rectangle<int> area)
{
    return countDifferences (actual, expected, area, [] (int, int)
                             { return false; });
}

/** Glyph of the read-out strip placed at a window position. */
struct Glyph
{
    char c;
    int x;
    int y;
};

/**
    The window face composed straight from the artwork at the documented positions: the
    background for the Enable state, read-out glyphs, lit meter heights and the Level cap
    at a given top edge, clipped to the fader's bounds. Each call paints over the previous
    ones, so the cap, which belongs to a child component, is added last.
*/
class ExpectedFace
{
public:
    explicit ExpectedFace (bool enabled)
        : image (juce::Image::ARGB, 260, 550, true)
        , g (image)
    {
        g.drawImageAt (loadAsset (enabled ? "backgroundOn" : "backgroundOff"), 0, 0);
    }

    ExpectedFace& levelCapTop (int top)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (190, 87, 32, 268);
        g.drawImageAt (loadAsset ("levelThumb"), 190, 87 + top);
        return *this;
    }

    ExpectedFace& glyphs (const std::vector<Glyph>& text)
    {
        const auto strip = loadAsset ("digitGlyphs");

        for (const auto& glyph : text)
        {
            if (glyph.c == '-')
                g.drawImage (strip, glyph.x, glyph.y, 10, 16, 2, 160, 10, 16);
            else if (glyph.c == '.')
                g.drawImage (strip, glyph.x, glyph.y, 6, 16, 3, 176, 6, 16);
            else
                g.drawImage (strip, glyph.x, glyph.y, 12, 16, 0, 16 * (glyph.c - '0'), 12, 16);
        }

        return *this;
    }

    ExpectedFace& meter (int columnX, int litHeight)
    {
        const auto leds = loadAsset ("meterLeds");
        g.drawImage (leds, columnX, 341 - litHeight, 26, litHeight, 0, 222 - litHeight, 26, litHeight);
        return *this;
    }

    const juce::Image& get() const { return image; }

private:
    juce::Image image;
    juce::Graphics g;
};

/** Everything the host hears from the processor: value changes and gesture brackets. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        int index;
        float value;
    };

    explicit HostRecorder (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ Kind::value, index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::begin, index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::end, index, 0.0f });
    }

    std::vector<Event> events;

private:
    juce::AudioProcessor& processor;
};
} // namespace EditorTestSupport
