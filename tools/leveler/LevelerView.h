#pragma once

#include "FileList.h"
#include "FileTable.h"
#include "LevelerLook.h"
#include "LevelerSettings.h"
#include "LevelingRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The window's face: the settings, the list of files, the buttons, the progress of the whole
    list and the picture of the selected file's render. Files come as arguments, by drag and
    drop from a file manager, or through the file chooser. Levelling runs off the message
    thread; a timer brings its progress into the list.
*/
class LevelerView : public juce::Component, public juce::FileDragAndDropTarget, private juce::KeyListener, private juce::Timer
{
public:
    explicit LevelerView (LevelerSettings& settings);
    ~LevelerView() override;

    void addFiles (const juce::Array<juce::File>& files);

    void levelAll();
    void cancel();
    bool isLevelling() const noexcept { return run != nullptr; }

    /** Asks first while files are being levelled; calls `quit` once nothing runs any more. */
    void requestQuit (std::function<void()> quit);

    /** Lets the window's shortcuts work wherever the focus is in this component and its
        children, before a focused control takes the key for itself. */
    void listenToKeysEverywhere (juce::Component& component);

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    struct ParameterControl
    {
        juce::Label label;
        juce::Slider slider;
    };

    using Planned = std::pair<FileRow*, std::unique_ptr<RenderPlan>>;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void timerCallback() override;

    void setUpSettings();
    void chooseFiles();
    void chooseOutputFolder();
    void refreshOutputBox();
    void storeSettings();
    void removeSelected();
    void start (std::vector<Planned> planned, bool replaceExisting);
    void updateRows();
    void updateControls();
    void showSelected();
    juce::String plainError (const FileRow& row, const juce::String& error) const;

    LevelerSettings& settings;
    LevelerLook look;
    FileList files;
    FileTable table;

    juce::Label targetLabel { {}, "Target" }, outputLabel { {}, "Output" }, formatLabel { {}, "Format" };
    juce::ComboBox targetBox, outputBox, formatBox;
    std::array<ParameterControl, 4> parameters;

    juce::TextButton addButton { "Add files..." }, removeButton { "Remove" }, levelButton { "Level" }, cancelButton { "Cancel" },
        showButton { "Show in folder" };
    double overallProgress = 0.0;
    juce::ProgressBar overallBar { overallProgress };
    juce::Label summary;
    juce::ImageComponent plotView;
    juce::Label plotHint;

    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<LevelingRun> run;
    std::function<void()> quitWhenIdle;
    juce::File plotFolder;
    int plotSerial = 0;
};
