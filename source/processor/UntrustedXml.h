#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Reads XML text that comes from outside the product: saved states and presets handed over
    by hosts or read from files, and the user's settings file. JUCE's parser expands the
    entities a document type declares, recursively and without any bound, so such text is
    refused before it reaches the parser: a DOCTYPE or any other markup declaration, and any
    processing instruction other than the XML declaration at the start. A reference to an
    entity that XML does not predefine is refused too. Nothing the product writes holds any
    of these.
*/
class UntrustedXml
{
public:
    /** Whether the text is free of markup declarations and processing instructions. */
    static bool isPlain (const juce::String& text);

    /** The root element with its attributes and without its children, or nothing when the
        text is not plain, well-formed XML. */
    static std::unique_ptr<juce::XmlElement> parseRootElement (const juce::String& text);

    /** The whole document, or nothing when the text is not plain, well-formed XML. The parser
        descends into nested elements by recursion, so the caller bounds the text's length. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text);
};
