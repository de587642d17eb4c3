/*
 * Supplies the running system's language and browser through one function-local instance, built on
 * the first call to system() and kept for the life of the process.
 */
#include "EditorEnvironment.h"

namespace
{
class SystemEnvironment final : public EditorEnvironment
{
public:
    juce::String getDisplayLanguage() const override { return juce::SystemStats::getDisplayLanguage(); }
    void openInBrowser (const juce::URL& page) const override { page.launchInDefaultBrowser(); }
};
} // namespace

const EditorEnvironment& EditorEnvironment::system()
{
    static const SystemEnvironment environment;
    return environment;
}
