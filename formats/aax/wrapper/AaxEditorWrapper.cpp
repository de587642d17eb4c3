/*
 * Runs the processor's editor for one AAX GUI object, which the host makes through create and ends
 * through release. attach binds it to a single AaxProcessorWrapper that must accept it through
 * attachGui. openView makes the editor from that wrapper's processor the first time it is needed,
 * and viewSize reads its bounds. closeView deletes the editor, and destruction closes the view
 * before detaching. Construction and destruction report to AaxLiveObjects, so every living wrapper
 * is counted.
 */
#include "AaxEditorWrapper.h"

#include "AaxLiveObjects.h"
#include "AaxProcessorWrapper.h"
#include "AaxResultError.h"

// Any exception from construction reaches the host as a null object rather than escaping the C
// interface.
KvAaxEffectGui* AaxEditorWrapper::create()
{
    try
    {
        return new AaxEditorWrapper();
    }
    catch (...)
    {
        return nullptr;
    }
}

AaxEditorWrapper::AaxEditorWrapper() { AaxLiveObjects::added(); }

AaxEditorWrapper::~AaxEditorWrapper()
{
    detachFromInstance();
    AaxLiveObjects::removed();
}

void AaxEditorWrapper::release() { delete this; }

KvAaxResult AaxEditorWrapper::attach (KvAaxEffectParameters* parameters)
{
    if (parameters == nullptr)
        return kvAaxErrorNullObject;

    auto* wrapper = dynamic_cast<AaxProcessorWrapper*> (parameters);

    if (wrapper == nullptr)
        return kvAaxErrorInvalidArgument;

    // Attaching to the same instance again changes nothing; a second, different instance or a
    // refusal from attachGui leaves the current binding untouched.
    if (wrapper == instance)
        return kvAaxOk;

    if (instance != nullptr || ! wrapper->attachGui (*this))
        return kvAaxErrorNotInitialised;

    instance = wrapper;
    return kvAaxOk;
}

KvAaxResult AaxEditorWrapper::openView (void* nativeParent)
{
    if (instance == nullptr)
        return kvAaxErrorNotInitialised;

    return AaxResultError::guard (
        [&]
        {
            // The editor is kept across openView calls, so only the first call asks the processor
            // for one; createEditorIfNeeded can still give null.
            if (editor == nullptr)
                editor.reset (instance->getProcessor().createEditorIfNeeded());

            if (editor == nullptr)
                return (KvAaxResult) kvAaxErrorNullObject;

            // With no native parent the editor exists but is not put on the desktop; viewSize
            // still works after that.
            if (nativeParent != nullptr)
            {
                editor->setVisible (true);
                editor->addToDesktop (0, nativeParent);
            }

            return (KvAaxResult) kvAaxOk;
        });
}

KvAaxResult AaxEditorWrapper::viewSize (KvAaxViewSize* size) const
{
    if (size == nullptr)
        return kvAaxErrorNullObject;

    // Size is only known once openView has made an editor.
    if (editor == nullptr)
        return kvAaxErrorNotInitialised;

    size->width = (float) editor->getWidth();
    size->height = (float) editor->getHeight();
    return kvAaxOk;
}

KvAaxResult AaxEditorWrapper::closeView()
{
    if (editor != nullptr)
    {
        // The processor lets go of its editor before the editor goes.
        editor->getAudioProcessor()->editorBeingDeleted (editor.get());
        editor.reset();
    }

    return kvAaxOk;
}

void AaxEditorWrapper::detachFromInstance() noexcept
{
    // The editor goes before detachGui, so the instance never holds a wrapper whose editor is
    // still showing.
    closeView();

    if (instance != nullptr)
        instance->detachGui (*this);

    instance = nullptr;
}
