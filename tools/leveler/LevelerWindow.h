#pragma once

#include "LevelerSettings.h"
#include "LevelerView.h"

/** The main window, "Kalvoren Leveler"; closing it quits the program, asking first while
    files are being levelled. */
class LevelerWindow : public juce::DocumentWindow
{
public:
    LevelerWindow();

    LevelerView& getView() noexcept { return view; }

    void closeButtonPressed() override;

private:
    LevelerSettings settings;
    LevelerView view { settings };
};
