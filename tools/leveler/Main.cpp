/*
 * Defines the program's entry point, with LevelerApplication as the JUCE application.
 */
#include "LevelerApplication.h"

START_JUCE_APPLICATION (LevelerApplication)
