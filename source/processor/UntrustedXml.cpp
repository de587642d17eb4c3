#include "UntrustedXml.h"

namespace
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool onlyRootElement)
{
    if (! UntrustedXml::isPlain (text))
        return {};

    juce::XmlDocument parser (text);
    auto xml = parser.getDocumentElement (onlyRootElement);

    // Some faults, an unknown entity among them, are reported while the parser carries on.
    if (parser.getLastParseError().isNotEmpty())
        return {};

    return xml;
}

bool startsWithXmlDeclaration (juce::String::CharPointerType p)
{
    return p.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0 && (juce::CharacterFunctions::isWhitespace (p[5]) || p[5] == '?');
}
} // namespace

bool UntrustedXml::isPlain (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    if (startsWithXmlDeclaration (p))
    {
        const auto end = p.indexOf (juce::CharPointer_ASCII ("?>"));

        if (end < 0)
            return false;

        p += end + 2;
    }

    // Looked for anywhere, comments included: a comment that mentions one is refused too,
    // which costs nothing, since the product never writes comments.
    for (; ! p.isEmpty(); ++p)
    {
        if (*p != '<')
            continue;

        if (p[1] == '?' || (p[1] == '!' && ! (p[2] == '-' && p[3] == '-')))
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parseRootElement (const juce::String& text) { return parse (text, true); }

std::unique_ptr<juce::XmlElement> UntrustedXml::parseDocument (const juce::String& text) { return parse (text, false); }
