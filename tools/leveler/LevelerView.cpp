/*
 * Builds the leveler's window contents and drives levelling runs from them. The combo boxes and
 * sliders mirror LevelerSettings and write back to it through storeSettings. levelAll turns each
 * unfinished row into a RenderPlan and asks before overwriting existing outputs; start then hands
 * the plans to a LevelingRun, and each row is linked to its job through FileRow::job. A 20 Hz
 * timer copies each job's state into its row, and once the run has finished it drops the run,
 * which unlocks the controls and, after a quit request, quits. Plot images go to a temporary
 * folder named by this view and deleted with it.
 */
#include "LevelerView.h"

#include "engine/ParameterTable.h"

namespace
{
// Layout sizes in pixels; headerHeight is the strip across the top that holds the logo and the
// title.
constexpr int margin = 10, rowHeight = 28, headerHeight = 64;

/** "SideChain" reads "Side Chain". */
juce::String spaced (const juce::String& name)
{
    juce::String text;

    for (int i = 0; i < name.length(); ++i)
    {
        // A space goes in only where a capital follows a lower-case letter, so runs of capitals
        // stay whole: "LookAheadTime" becomes "Look Ahead Time", but "MaxLUFSGain" becomes "Max
        // LUFSGain".
        if (i > 0 && juce::CharacterFunctions::isUpperCase (name[i]) && juce::CharacterFunctions::isLowerCase (name[i - 1]))
            text << ' ';

        text << name[i];
    }

    return text;
}
} // namespace

LevelerView::LevelerView (LevelerSettings& settingsToUse)
    : settings (settingsToUse)
    , files (
          [this]
          {
              // The file list's callback: the table rereads its rows, and the buttons and summary
              // follow the new counts.
              table.updateContent();
              table.repaint();
              updateControls();
          })
    , table (
          files,
          [this] { showSelected(); },
          [this] { removeSelected(); })
{
    setLookAndFeel (&look);
    setTitle ("Kalvoren Leveler");
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // Only a name not yet taken in the temporary directory is chosen here; levelAll creates a
    // subfolder inside it for each planned row, and the destructor removes all of it.
    plotFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kalvoren-leveler-plots", {});

    setUpSettings();
    addAndMakeVisible (table);

    // Every button takes keyboard focus so it can be reached with Tab and clicked with Space (see
    // keyPressed).
    for (auto* button : { &addButton, &removeButton, &levelButton, &cancelButton, &showButton })
    {
        addAndMakeVisible (button);
        button->setWantsKeyboardFocus (true);
    }

    addButton.setTooltip ("Add audio files to the list (Ctrl+O)");
    levelButton.setTooltip ("Level every file not done yet (Ctrl+Return)");
    cancelButton.setTooltip ("Stop levelling; unfinished outputs are removed (Escape)");
    removeButton.setTooltip ("Remove the selected files from the list (Delete)");
    showButton.setTooltip ("Open the folder of the selected file's output");
    levelButton.setColour (juce::TextButton::buttonColourId, LevelerLook::orange.darker (0.2f));
    levelButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    addButton.onClick = [this] { chooseFiles(); };
    removeButton.onClick = [this] { removeSelected(); };
    levelButton.onClick = [this] { levelAll(); };
    cancelButton.onClick = [this] { cancel(); };
    showButton.onClick = [this]
    {
        // Acts only on a row that finished levelling, the only kind with an output to reveal; no
        // selection or a stale index does nothing.
        const int selected = table.getSelectedRow();

        if (selected >= 0 && selected < files.size() && files[selected].state == FileRow::State::done)
            files[selected].output.revealToUser();
    };

    addAndMakeVisible (overallBar);
    overallBar.setTitle ("Progress of the whole list");
    overallBar.setPercentageDisplay (true);
    addAndMakeVisible (summary);
    summary.setColour (juce::Label::textColourId, LevelerLook::dimLabel);
    addAndMakeVisible (plotView);
    plotView.setImagePlacement (juce::RectanglePlacement::centred);
    plotView.setTitle ("Before and after");
    addAndMakeVisible (plotHint);
    plotHint.setText ("Drop audio files or folders here, or press Ctrl+O. Select a levelled file to see its levels before and after.",
                      juce::dontSendNotification);
    plotHint.setJustificationType (juce::Justification::centred);
    plotHint.setColour (juce::Label::textColourId, LevelerLook::dimLabel);

    // This comes after every child is added, because the listener is attached only to the children
    // present at this moment; controls added later would not pass their keys here.
    listenToKeysEverywhere (*this);
    updateControls();
    setSize (1120, 880);
    // Twenty polls a second carry the run's progress into the rows and the bar; timerCallback
    // returns at once while nothing runs.
    startTimerHz (20);
}

LevelerView::~LevelerView()
{
    // The timer stops first so no callback runs while the view is torn down; the plot folder and
    // every image in it go with the view.
    stopTimer();
    plotFolder.deleteRecursively();
    // Detaches the look-and-feel before the look member it points to is destroyed.
    setLookAndFeel (nullptr);
}

void LevelerView::listenToKeysEverywhere (juce::Component& component)
{
    component.addKeyListener (this);

    for (auto* child : component.getChildren())
        listenToKeysEverywhere (*child);
}

void LevelerView::setUpSettings()
{
    for (auto* label : { &targetLabel, &outputLabel, &formatLabel })
        addAndMakeVisible (label);

    const auto& targets = LevelerSettings::targets();

    for (int i = 0; i < targets.size(); ++i)
    {
        // Item ids are the index plus one, since a ComboBox treats id 0 as no selection. A stored
        // preset that matches no target leaves the box empty, and storeSettings then keeps the
        // stored value.
        targetBox.addItem (targets[i].label, i + 1);

        if (targets[i].presetName == settings.targetPreset)
            targetBox.setSelectedId (i + 1, juce::dontSendNotification);
    }

    const auto& formats = LevelerSettings::formats();

    for (int i = 0; i < formats.size(); ++i)
    {
        formatBox.addItem (formats[i].label, i + 1);

        // Same id scheme as the targets: index plus one.
        if (formats[i].name == settings.formatName)
            formatBox.setSelectedId (i + 1, juce::dontSendNotification);
    }

    refreshOutputBox();

    targetBox.setTitle ("Target");
    outputBox.setTitle ("Output folder");
    formatBox.setTitle ("Output format");
    targetBox.onChange = [this] { storeSettings(); };
    formatBox.onChange = [this] { storeSettings(); };
    outputBox.onChange = [this]
    {
        // Id 3 is "Choose a folder...": it opens the chooser, whose callback stores the folder and
        // rebuilds the box. Id 1 clears the folder, and id 2, the folder already chosen, only
        // stores.
        if (outputBox.getSelectedId() == 3)
            chooseOutputFolder();
        else
        {
            if (outputBox.getSelectedId() == 1)
                settings.outputFolder.reset();

            storeSettings();
        }
    };

    for (auto* box : { &targetBox, &outputBox, &formatBox })
    {
        addAndMakeVisible (box);
        box->setWantsKeyboardFocus (true);
    }

    targetLabel.attachToComponent (&targetBox, true);
    outputLabel.attachToComponent (&outputBox, true);
    formatLabel.attachToComponent (&formatBox, true);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // Slider i edits parameter i of ParameterTable::floatParameters in that parameter's own
        // units; the four controls, the four stored values and the table's entries line up by
        // index.
        const auto& info = *ParameterTable::floatParameters[i];
        auto& control = parameters[i];
        const juce::String unit (info.unit);
        const auto name = spaced (info.name);

        control.label.setText (name, juce::dontSendNotification);
        control.label.setJustificationType (juce::Justification::centredRight);
        control.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        control.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 22);
        // Decibel parameters step by 0.1, any other unit by whole steps.
        control.slider.setRange (info.unitMinimum, info.unitMaximum, unit == "dB" ? 0.1 : 1.0);
        control.slider.setTextValueSuffix (" " + unit);
        // Double-clicking returns to the parameter's default, converted into the same units as the
        // range.
        control.slider.setDoubleClickReturnValue (true, info.toUnits (info.defaultValue));
        control.slider.setValue (settings.parameterValues[i], juce::dontSendNotification);
        control.slider.setTitle (name);
        control.slider.setWantsKeyboardFocus (true);
        // Values follow the slider into settings as it moves, but the properties file is written
        // only when a drag ends, or later by storeSettings from levelAll or quitting.
        control.slider.onDragEnd = [this] { storeSettings(); };
        control.slider.onValueChange = [this, i] { settings.parameterValues[i] = parameters[i].slider.getValue(); };
        addAndMakeVisible (control.label);
        addAndMakeVisible (control.slider);
    }
}

void LevelerView::refreshOutputBox()
{
    // Rebuilt whole, since the entry for the chosen folder (id 2) exists only while a folder is
    // set; no notification is sent, so rebuilding never re-enters onChange.
    outputBox.clear (juce::dontSendNotification);
    outputBox.addItem ("Beside each input", 1);

    if (settings.outputFolder.has_value())
        outputBox.addItem (settings.outputFolder->getFullPathName(), 2);

    outputBox.addItem ("Choose a folder...", 3);
    outputBox.setSelectedId (settings.outputFolder.has_value() ? 2 : 1, juce::dontSendNotification);
}

void LevelerView::storeSettings()
{
    // Ids go back to indices; -1 means no item is selected, and then that setting keeps its stored
    // value.
    const int target = targetBox.getSelectedId() - 1, format = formatBox.getSelectedId() - 1;

    if (juce::isPositiveAndBelow (target, LevelerSettings::targets().size()))
        settings.targetPreset = LevelerSettings::targets()[target].presetName;

    if (juce::isPositiveAndBelow (format, LevelerSettings::formats().size()))
        settings.formatName = LevelerSettings::formats()[format].name;

    for (size_t i = 0; i < parameters.size(); ++i)
        settings.parameterValues[i] = parameters[i].slider.getValue();

    // Writes everything to the properties file, so the window reopens with these choices.
    settings.save();
}

void LevelerView::chooseOutputFolder()
{
    // The chooser is kept in a member because launchAsync returns at once while the dialog stays
    // open. It opens at the current output folder, else the home directory.
    chooser = std::make_unique<juce::FileChooser> (
        "Where the levelled files go",
        settings.outputFolder.value_or (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this] (const juce::FileChooser& finished)
                          {
                              if (const auto folder = finished.getResult(); folder.isDirectory())
                              {
                                  settings.outputFolder = folder;
                                  storeSettings();
                              }

                              // Rebuilt even when the dialog was cancelled or gave no folder,
                              // which moves the selection off "Choose a folder..." back to the
                              // folder or to "Beside each input".
                              refreshOutputBox();
                          });
}

void LevelerView::chooseFiles()
{
    // Only files matching the list's audio patterns can be picked, several at once.
    chooser = std::make_unique<juce::FileChooser> ("Add audio files", juce::File(), FileList::audioFilePatterns());
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectMultipleItems,
                          [this] (const juce::FileChooser& finished) { addFiles (finished.getResults()); });
}

void LevelerView::addFiles (const juce::Array<juce::File>& newFiles) { files.add (newFiles); }

// Every drag is accepted; filesDropped keeps only absolute paths and hands those to the list.
bool LevelerView::isInterestedInFileDrag (const juce::StringArray&) { return true; }

void LevelerView::filesDropped (const juce::StringArray& paths, int, int)
{
    juce::Array<juce::File> dropped;

    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            dropped.add (juce::File (path));

    addFiles (dropped);
}

void LevelerView::removeSelected()
{
    // No rows are removed while a run goes on: rows under way hold pointers to their jobs, which
    // updateRows still has to read.
    if (isLevelling())
        return;

    const auto selection = table.getSelectedRows();
    std::vector<int> indices;

    for (int i = 0; i < selection.size(); ++i)
        indices.push_back (selection[i]);

    // The selection is cleared before the rows go, so it cannot point at indices that now name
    // other rows; showSelected then hides the plot and refreshes the buttons.
    table.deselectAllRows();
    files.remove (indices);
    showSelected();
}

juce::String LevelerView::plainError (const FileRow& row, const juce::String& error) const
{
    // The core names files by their full path, for a terminal; the row already names the input.
    auto text = error.replace (row.input.getFullPathName(), row.input.getFileName());
    // For an input /data/take.wav and the error "input /data/take.wav: cannot open", the replace
    // gives "input take.wav: cannot open" and the prefix strip leaves "cannot open"; text without
    // that prefix keeps the short name where it stands.
    const auto prefix = "input " + row.input.getFileName() + ": ";
    return text.startsWith (prefix) ? text.substring (prefix.length()) : text;
}

void LevelerView::levelAll()
{
    if (isLevelling())
        return;

    // Stores the controls first, so the plans below and the next session use what is on screen.
    storeSettings();
    std::vector<Planned> planned;
    juce::StringArray existing;

    for (int i = 0; i < files.size(); ++i)
    {
        auto& row = files[i];

        // Finished rows are skipped; waiting and failed rows are planned again.
        if (row.state == FileRow::State::done)
            continue;

        // Each row gets its own plot folder, numbered across the whole session. The serial goes up
        // even when the plan fails, so no two attempts share a folder: file-1 and file-2, then
        // file-3 on the next run.
        const auto rowPlots = plotFolder.getChildFile ("file-" + juce::String (++plotSerial));
        rowPlots.createDirectory();
        auto plan = std::make_unique<RenderPlan>();

        // A plan that cannot be made marks its row failed at once, and that row is not handed to
        // the run.
        if (const auto result = RenderPlan::create (settings.forInput (row.input, rowPlots), *plan); result.failed())
        {
            row.state = FileRow::State::failed;
            row.error = plainError (row, result.getErrorMessage());
            continue;
        }

        // Each plan is rendered through its first target (see LevelingRun::add), so that is the
        // output that may be overwritten.
        if (plan->targets.getReference (0).output.exists())
            existing.add (plan->targets.getReference (0).output.getFullPathName());

        planned.emplace_back (&row, std::move (plan));
    }

    // Repaints now so rows that failed planning show it, even while the dialog below waits for an
    // answer.
    table.repaint();

    // With nothing to overwrite, the run starts at once and replaceExisting has nothing to act on.
    if (existing.isEmpty())
    {
        start (std::move (planned), false);
        return;
    }

    // Up to eight paths are listed one per line; beyond that only their count is shown, such as
    // "12 files".
    const auto shown = existing.size() > 8 ? juce::String (existing.size()) + " files" : existing.joinIntoString ("\n");
    // The move-only plans go into a shared pointer so the dialog's callback can be copied as a
    // std::function.
    auto shared = std::make_shared<std::vector<Planned>> (std::move (planned));
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Replace existing files?")
                                      .withMessage ("These outputs exist already:\n" + shown)
                                      .withButton ("Replace")
                                      .withButton ("Skip those files")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [safeThis = juce::Component::SafePointer<LevelerView> (this), shared] (int choice)
                                  {
                                      // A zero choice, or a view deleted while the dialog was
                                      // open, drops the plans; 1 starts a run that replaces
                                      // existing outputs, and any other choice starts one that
                                      // skips them.
                                      if (safeThis != nullptr && choice != 0)
                                          safeThis->start (std::move (*shared), choice == 1);
                                  });
}

void LevelerView::start (std::vector<Planned> planned, bool replaceExisting)
{
    // A dialog's answer can arrive after a run was started some other way; this guard keeps to one
    // run at a time.
    if (isLevelling())
        return;

    // One pool thread per CPU; LevelingRun raises a count below 1 to 1.
    auto newRun = std::make_unique<LevelingRun> (juce::SystemStats::getNumCpus());
    int added = 0;

    for (auto& [row, plan] : planned)
    {
        // Without replacing, files whose output exists now are left out and keep their earlier
        // state; their plans are dropped along with planned.
        if (! replaceExisting && plan->targets.getReference (0).output.exists())
            continue;

        // The row keeps a pointer to its job, which the run owns; updateRows reads it and clears
        // it once the job reaches an end state.
        row->job = &newRun->add (std::move (plan));
        row->state = FileRow::State::levelling;
        row->progress = 0.0;
        row->error.clear();
        ++added;
    }

    // Nothing to do, for example when every output existed and was skipped: no run is kept, so the
    // view does not count as levelling.
    if (added == 0)
    {
        updateControls();
        return;
    }

    // Stored before starting so isLevelling is already true when the controls are updated.
    run = std::move (newRun);
    run->start();
    updateControls();
}

void LevelerView::cancel()
{
    // Only raises the run's cancel flag; timerCallback drops the run once its pool is empty.
    if (run != nullptr)
        run->cancel();
}

void LevelerView::requestQuit (std::function<void()> quit)
{
    // Nothing runs, so the settings are saved and quit is called right away.
    if (! isLevelling())
    {
        storeSettings();
        quit();
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Stop levelling and quit?")
                                      .withMessage ("Files are being levelled. Quitting stops them and removes their unfinished outputs.")
                                      .withButton ("Quit")
                                      .withButton ("Keep levelling")
                                      .withAssociatedComponent (this),
                                  [safeThis = juce::Component::SafePointer<LevelerView> (this), quit] (int choice)
                                  {
                                      // Only choice 1, the first button, goes on to quit; any
                                      // other answer leaves levelling going.
                                      if (safeThis == nullptr || choice != 1)
                                          return;

                                      // The renders release their plug-ins on this thread: quit once they have.
                                      safeThis->storeSettings();
                                      // timerCallback calls this once the cancelled run has
                                      // finished.
                                      safeThis->quitWhenIdle = quit;
                                      safeThis->cancel();
                                  });
}

void LevelerView::timerCallback()
{
    if (run == nullptr)
        return;

    // Rows are updated before the finished check, so the last pass still copies each job's final
    // state into its row.
    updateRows();
    overallProgress = run->getProgress();

    if (! run->isFinished())
        return;

    // Dropping the run ends levelling: the controls unlock, the bar shows full, and the selected
    // row's plot can now appear.
    run.reset();
    overallProgress = 1.0;
    updateControls();
    showSelected();

    // Set only by requestQuit, so a run that ends by itself does not quit.
    if (quitWhenIdle != nullptr)
        quitWhenIdle();
}

void LevelerView::updateRows()
{
    // Read once before the loop: jobs still waiting are reset only when the whole pool has
    // emptied, which after a cancel means they will never start.
    const bool finished = run->isFinished();

    for (int i = 0; i < files.size(); ++i)
    {
        auto& row = files[i];

        if (row.job == nullptr)
            continue;

        const auto& job = *row.job;

        switch (job.getState())
        {
            case FileJob::State::running:
                row.progress = job.getProgress();
                break;

            case FileJob::State::done:
                // The row takes its output, plot and output loudness from the job, then drops the
                // job pointer so later passes skip it.
                row.state = FileRow::State::done;
                row.output = job.getTarget().output;
                row.plot = job.getTarget().plot;
                row.outputFigures = job.getLoudness().output;
                row.job = nullptr;
                break;

            case FileJob::State::failed:
                row.state = FileRow::State::failed;
                row.error = plainError (row, job.getError());
                row.job = nullptr;
                break;

            case FileJob::State::cancelled:
                // A cancelled file goes back to waiting, so the next Level picks it up again.
                row.state = FileRow::State::waiting;
                row.job = nullptr;
                break;

            case FileJob::State::waiting:
                // Not started when the run was cancelled: left as it was.
                if (finished)
                {
                    row.state = FileRow::State::waiting;
                    row.job = nullptr;
                }
                break;
        }
    }

    table.updateContent();
    table.repaint();
    summary.setText (juce::String (files.size()) + " files", juce::dontSendNotification);
}

void LevelerView::updateControls()
{
    const bool levelling = isLevelling();
    int done = 0, failed = 0;

    for (int i = 0; i < files.size(); ++i)
    {
        done += files[i].state == FileRow::State::done ? 1 : 0;
        failed += files[i].state == FileRow::State::failed ? 1 : 0;
    }

    // Level stays enabled while any row is not done; failed rows count too, so they can be
    // retried.
    levelButton.setEnabled (! levelling && files.size() > done);
    cancelButton.setEnabled (levelling);
    removeButton.setEnabled (! levelling && table.getNumSelectedRows() > 0);
    addButton.setEnabled (true);

    for (auto* box : { &targetBox, &outputBox, &formatBox })
        box->setEnabled (! levelling);

    for (auto& control : parameters)
        control.slider.setEnabled (! levelling);

    // For example, 5 rows with 3 levelled and 1 failed read "5 files, 3 levelled, 1 failed"; a
    // single row reads "1 file".
    auto text = juce::String (files.size()) + (files.size() == 1 ? " file" : " files");

    if (done > 0)
        text << ", " << done << " levelled";

    if (failed > 0)
        text << ", " << failed << " failed";

    summary.setText (text, juce::dontSendNotification);
    // Show in folder needs exactly one selected row, inside the list and finished.
    showButton.setEnabled (table.getNumSelectedRows() == 1 && juce::isPositiveAndBelow (table.getSelectedRow(), files.size())
                           && files[table.getSelectedRow()].state == FileRow::State::done);
}

void LevelerView::showSelected()
{
    // With no rows or several rows selected, -1 fails the range check below and the hint takes the
    // plot's place.
    const int selected = table.getNumSelectedRows() == 1 ? table.getSelectedRow() : -1;
    juce::Image image;

    if (juce::isPositiveAndBelow (selected, files.size()) && files[selected].state == FileRow::State::done
        && files[selected].plot.has_value())
        image = juce::ImageFileFormat::loadFrom (*files[selected].plot);

    plotView.setImage (image);
    plotView.setVisible (image.isValid());
    plotHint.setVisible (! image.isValid());
    // selected is in range here, because a valid image is loaded only for a row in range.
    plotView.setDescription (image.isValid() ? FileTable::describe (files[selected]) : juce::String());
    updateControls();
}

bool LevelerView::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Each branch that acts returns true and consumes the key. Escape is taken only while
    // levelling, and any other key returns false so the focused control still gets it. Ctrl+Return
    // is matched by key code and Ctrl alone, so it also fires with Shift held; Ctrl+O and Ctrl+Q
    // must match exactly.
    const auto modifiers = key.getModifiers();
    auto* button = dynamic_cast<juce::Button*> (origin);

    // The framework's buttons click on Return only; Space is what a keyboard user tries first.
    if (button != nullptr && key == juce::KeyPress::spaceKey)
        button->triggerClick();
    else if (key == juce::KeyPress ('o', juce::ModifierKeys::ctrlModifier, 0))
        chooseFiles();
    else if (key.getKeyCode() == juce::KeyPress::returnKey && modifiers.isCtrlDown())
        levelAll();
    else if (key == juce::KeyPress::escapeKey && isLevelling())
        cancel();
    else if (key == juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0))
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    else
        return false;

    return true;
}

void LevelerView::paint (juce::Graphics& g)
{
    g.fillAll (LevelerLook::chassis);
    // The logo sits at the left margin, centred vertically in the header strip.
    const auto logo = LevelerLook::logoSize().withPosition (margin, (headerHeight - LevelerLook::logoSize().getHeight()) / 2);
    LevelerLook::drawLogo (g, logo);
    g.setColour (LevelerLook::orange);
    g.setFont (juce::Font (26.0f, juce::Font::bold));
    g.drawText ("Leveler", logo.getRight() + margin, 0, 200, headerHeight, juce::Justification::centredLeft);

    g.setColour (LevelerLook::panel);
    // A rounded panel 4 pixels wider on each side than the plot and its hint, which share the same
    // bounds.
    g.fillRoundedRectangle (plotView.getBounds().getUnion (plotHint.getBounds()).toFloat().expanded (4.0f), 5.0f);
}

void LevelerView::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // The area already lost one margin at the top, so removing headerHeight minus margin puts the
    // first row at y = 64.
    area.removeFromTop (headerHeight - margin);

    auto choices = area.removeFromTop (rowHeight);
    // The three boxes split the row into thirds, each after a 60-pixel gap for its attached label;
    // at the default width of 1120 each third is 366 pixels and each box 298.
    const int labelWidth = 60, third = choices.getWidth() / 3;

    for (auto* box : { &targetBox, &outputBox, &formatBox })
    {
        auto cell = choices.removeFromLeft (third);
        cell.removeFromLeft (labelWidth);
        box->setBounds (cell.reduced (4, 0));
    }

    area.removeFromTop (6);
    auto sliders = area.removeFromTop (rowHeight);
    // The four sliders split their row into quarters, each with a 90-pixel label on its left.
    const int quarter = sliders.getWidth() / 4;

    for (auto& control : parameters)
    {
        auto cell = sliders.removeFromLeft (quarter);
        control.label.setBounds (cell.removeFromLeft (90));
        control.slider.setBounds (cell.reduced (4, 0));
    }

    area.removeFromTop (margin);
    auto buttons = area.removeFromTop (rowHeight + 4);

    for (auto* button : { &addButton, &removeButton, &levelButton, &cancelButton })
        button->setBounds (buttons.removeFromLeft (130).reduced (0, 0).withTrimmedRight (8));

    showButton.setBounds (buttons.removeFromRight (150));
    summary.setBounds (buttons.reduced (8, 0));

    area.removeFromTop (margin);
    // Taken from the bottom: the plot gets half the remaining height but never less than 140
    // pixels, then come a margin, the 22-pixel progress bar and another margin; the table fills
    // what remains.
    const int plotHeight = juce::jmax (140, area.getHeight() / 2);
    auto plot = area.removeFromBottom (plotHeight);
    plotView.setBounds (plot.reduced (4));
    plotHint.setBounds (plot.reduced (4));
    area.removeFromBottom (margin);
    overallBar.setBounds (area.removeFromBottom (22));
    area.removeFromBottom (margin);
    table.setBounds (area);
}
