#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/**
    Reads the XML of a saved-state block in the envelope JUCE's plug-ins write (a magic number,
    the text's length, UTF-8 text). The plug-in reads its own state through it, and so does
    kalvoren-render before it hands a block to a plug-in.
*/
class SavedStateBlock
{
public:
    /** The root element and its attributes, or nothing for a block that is not one, or whose
        text is not complete, plain, well-formed XML (see UntrustedXml). */
    static std::unique_ptr<juce::XmlElement> readRootElement (const void* data, std::size_t sizeInBytes);
};
