/*
 * Parses the processor's current state and the given block with one reader, and accepts the block
 * only if both parse and their root tags match, ignoring case.
 */
#include "SavedStateCheck.h"

#include "processor/SavedStateBlock.h"

bool isSavedStateOf (juce::AudioProcessor& processor, const void* data, std::size_t size)
{
    juce::MemoryBlock current;
    processor.getStateInformation (current);
    const auto own = SavedStateBlock::readRootElement (current.getData(), current.getSize());
    const auto loaded = SavedStateBlock::readRootElement (data, size);
    return own != nullptr && loaded != nullptr && loaded->getTagName().equalsIgnoreCase (own->getTagName());
}
