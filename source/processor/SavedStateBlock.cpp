#include "SavedStateBlock.h"

#include "UntrustedXml.h"

std::unique_ptr<juce::XmlElement> SavedStateBlock::readRootElement (const void* data, std::size_t sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const int textBytes = (int) juce::jmin (sizeInBytes - 8, (std::size_t) length);

    // JUCE's XML parser can read past the end of malformed UTF-8, so such text is refused first.
    if (! juce::CharPointer_UTF8::isValidString (text, textBytes))
        return {};

    // The parser also accepts text cut off part-way through the element and fills in what it
    // could read, which would apply half a state (or an empty value where the cut fell).
    const auto document = juce::String::fromUTF8 (text, textBytes);

    if (! document.trimEnd().endsWithChar ('>'))
        return {};

    // Only the root element and its attributes matter; JUCE's parser can loop forever on
    // some malformed child content, so children are never parsed.
    return UntrustedXml::parseRootElement (document);
}
