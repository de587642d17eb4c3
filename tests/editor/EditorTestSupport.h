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

/** One of the artwork PNGs, read from the files the deliverables embed: at 1x, or with
    resolution 2 or 3 the set drawn for magnified screens. */
inline juce::Image loadAsset (const char* name, int resolution = 1)
{
    const auto file = juce::String (name) + (resolution == 1 ? juce::String() : "_" + juce::String (resolution) + "x") + ".png";
    return juce::ImageCache::getFromFile (juce::File (KALVOREN_ASSETS_DIR).getChildFile (file));
}

/** What the editor paints, as one software-rendered image of the whole window, at a scale
    of physical pixels per window pixel. */
inline juce::Image render (juce::Component& editor, float scale = 1.0f)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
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
    return countDifferences (actual, expected, area, [] (int, int) { return false; });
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
    ones, so the cap, which belongs to a child component, is added last. With a resolution
    of 2 or 3 the face is composed from that set at that many pixels per window pixel, every
    position and crop multiplied by it.
*/
class ExpectedFace
{
public:
    explicit ExpectedFace (bool enabled, int resolution = 1)
        : scale (resolution)
        , image (juce::Image::ARGB, 260 * scale, 550 * scale, true)
        , g (image)
    {
        g.drawImageAt (loadAsset (enabled ? "backgroundOn" : "backgroundOff", scale), 0, 0);
    }

    ExpectedFace& levelCapTop (int top)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<int> (190, 87, 32, 268) * scale);
        g.drawImageAt (loadAsset ("levelThumb", scale), 190 * scale, (87 + top) * scale);
        return *this;
    }

    ExpectedFace& glyphs (const std::vector<Glyph>& text)
    {
        const auto strip = loadAsset ("digitGlyphs", scale);

        for (const auto& glyph : text)
        {
            if (glyph.c == '-')
                blit (strip, { glyph.x, glyph.y, 10, 16 }, { 2, 160 });
            else if (glyph.c == '.')
                blit (strip, { glyph.x, glyph.y, 6, 16 }, { 3, 176 });
            else
                blit (strip, { glyph.x, glyph.y, 12, 16 }, { 0, 16 * (glyph.c - '0') });
        }

        return *this;
    }

    ExpectedFace& meter (int columnX, int litHeight)
    {
        blit (loadAsset ("meterLeds", scale), { columnX, 341 - litHeight, 26, litHeight }, { 0, 222 - litHeight });
        return *this;
    }

    /** A knob cap turned for a value about its pivot (relative to the knob's bounds), clipped to the bounds. */
    ExpectedFace& knob (const char* asset, juce::Rectangle<int> bounds, juce::Point<float> pivot, float value)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bounds * scale);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const float radians = (value * 300.0f - 150.0f) * 3.1415927f / 180.0f;
        const auto origin = bounds.getPosition() * scale;
        g.drawImageTransformed (
            loadAsset (asset, scale),
            juce::AffineTransform::rotation (radians, pivot.x * (float) scale, pivot.y * (float) scale).translated (origin.toFloat()));
        return *this;
    }

    const juce::Image& get() const { return image; }

private:
    /** Copies an area of window size from a window position of the artwork, unscaled at this resolution. */
    void blit (const juce::Image& artwork, juce::Rectangle<int> destination, juce::Point<int> source)
    {
        const auto to = destination * scale;
        const auto from = source * scale;
        g.drawImage (artwork, to.getX(), to.getY(), to.getWidth(), to.getHeight(), from.x, from.y, to.getWidth(), to.getHeight());
    }

    int scale;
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
