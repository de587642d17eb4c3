#pragma once

#include <juce_core/juce_core.h>

/** The envelope a saved-state block travels in: magic, length, UTF-8 text, zero byte. */
inline juce::MemoryBlock savedStateEnvelope (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    out.flush();
    return block;
}
