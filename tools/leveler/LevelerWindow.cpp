/*
 * Shows the view in a resizable native window whose close button, like Ctrl+Q, goes through the
 * application's quit request; keys pressed on the window also reach the view's shortcuts.
 */
#include "LevelerWindow.h"

LevelerWindow::LevelerWindow()
    : juce::DocumentWindow ("Kalvoren Leveler", LevelerLook::chassis, juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&view, true);
    view.listenToKeysEverywhere (*this);
    setResizable (true, true);
    setResizeLimits (760, 560, 4096, 4096);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    view.grabKeyboardFocus();
}

void LevelerWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
