#include "editor/ContextMenu.h"
#include "editor/Presets.h"
#include "editor/ZTEditor.h"

namespace
{
const char* const namePrompt = "Preset name:";

// A dialog's buttons answer their keys (Return, Escape) without holding the
// keyboard. The framework would hand it to the first button whenever the
// window manager focuses the dialog before its name field holds the focus:
// typing then pressed "Save".
void keepButtonsOffTheKeyboard (juce::AlertWindow& alert)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setWantsKeyboardFocus (false);
}

// Save answers only for a name that leaves a file name; for any other the
// dialog stays open and says why, with the name selected for retyping.
void refuseUnusableNames (juce::AlertWindow& dialog)
{
    for (auto* child : dialog.getChildren())
    {
        auto* button = dynamic_cast<juce::Button*> (child);
        if (button == nullptr || button->getCommandID() != 1)
            continue;
        button->onClick = [&dialog]
        {
            auto* field = dialog.getTextEditor ("name");
            if (field == nullptr || ztpresets::presetFileForName (field->getText()))
            {
                dialog.exitModalState (1);
                return;
            }
            dialog.setMessage (juce::String (ztpresets::unusableNameReason) + "\n\n" + namePrompt);
            field->grabKeyboardFocus();
            field->selectAll();
        };
    }
}
} // namespace

juce::PopupMenu ZTEditor::buildContextMenu()
{
    // The framework posts a chosen item's action to the message queue, so it
    // can arrive after this editor has been closed or deleted.
    const auto guarded = [self = juce::Component::SafePointer<ZTEditor> (this)] (auto action)
    {
        return [self, action] (auto&&... args)
        {
            if (auto* editor = self.getComponent(); editor != nullptr && ! editor->closing)
                action (*editor, args...);
        };
    };

    ztmenu::Actions actions;
    actions.savePreset = guarded ([] (ZTEditor& e)
                                  { e.showSavePresetDialog(); });
    actions.saveStartupDefault = guarded ([] (ZTEditor& e)
                                          {
                                              if (const auto saved = ztpresets::saveStartupDefault (e.processor); saved.failed())
                                                  e.showSaveFailure ("Startup Default Not Saved", saved);
                                              saveDefaultScale (e.processor.guiScale.load()); });
    actions.clearStartupDefault = guarded ([] (ZTEditor&)
                                           { ztpresets::clearStartupDefault(); });
    actions.applyFactoryPreset = guarded ([] (ZTEditor& e, const ztpresets::FactoryPreset& preset)
                                          { ztpresets::applyFactoryPreset (e.processor, preset); });
    actions.loadPreset = guarded ([] (ZTEditor& e, const juce::File& file)
                                  { ztpresets::loadPresetFile (e.processor, file); });
    actions.chooseSize = guarded ([] (ZTEditor& e, float scale)
                                  { e.applyUserScale (scale); });
    actions.openManual = guarded ([] (ZTEditor&)
                                  { juce::URL (ztmenu::manualAddress).launchInDefaultBrowser(); });

    return ztmenu::build (processor.guiScale.load(), actions);
}

void ZTEditor::showContextMenu (juce::Point<int> screenPosition)
{
    // Still a window of its own at the mouse, drawn at the strip's scale.
    buildContextMenu().showMenuAsync (juce::PopupMenu::Options()
                                          .withTargetComponent (stripFrame)
                                          .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }));
}

void ZTEditor::showSavePresetDialog()
{
    presetDialog = std::make_unique<juce::AlertWindow> ("Save Preset", namePrompt, juce::MessageBoxIconType::NoIcon, &stripFrame);
    presetDialog->addTextEditor ("name", "My Preset", {}, false);
    presetDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    presetDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    keepButtonsOffTheKeyboard (*presetDialog);
    refuseUnusableNames (*presetDialog);

    // A dialog replaced by a newer one still answers later (with 0); only the
    // dialog held now may write a file or close.
    const juce::Component::SafePointer<juce::AlertWindow> answered (presetDialog.get());
    const juce::Component::SafePointer<ZTEditor> self (this);
    const auto writePresetFile = [self, answered] (int result)
    {
        auto* editor = self.getComponent();
        if (editor == nullptr || editor->closing || answered == nullptr || editor->presetDialog.get() != answered.getComponent())
            return;

        auto saved = juce::Result::ok();
        if (result == 1)
        {
            // The Save button refuses such a name; this answers any other way in.
            const auto file = ztpresets::presetFileForName (answered->getTextEditorContents ("name"));
            saved = file ? ztpresets::savePresetFile (editor->processor, *file) : juce::Result::fail (ztpresets::unusableNameReason);
        }
        editor->presetDialog.reset();
        if (saved.failed())
            editor->showSaveFailure ("Preset Not Saved", saved);
    };
    presetDialog->enterModalState (true, juce::ModalCallbackFunction::create (writePresetFile), false);

    // Typing replaces the suggested name at once, also when the field only
    // gets the keyboard later (see keepTypingInPresetName).
    if (auto* field = presetDialog->getTextEditor ("name"))
    {
        field->setSelectAllWhenFocused (true);
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

void ZTEditor::keepTypingInPresetName()
{
    // A window manager may give the dialog's window the keyboard only after
    // the field asked for it; the framework then gives it to no component, and
    // the keys reach the dialog itself, which drops typed text and saves on
    // Return. Once the window holds the keyboard, the field takes it.
    if (presetDialog == nullptr || ! presetDialog->isShowing() || juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return;

    auto* field = presetDialog->getTextEditor ("name");
    auto* peer = presetDialog->getPeer();
    if (field != nullptr && peer != nullptr && peer->isFocused())
        field->grabKeyboardFocus();
}

void ZTEditor::showSaveFailure (const juce::String& title, const juce::Result& failure)
{
    // Owned by the editor, so it goes when the editor goes; a newer failure
    // replaces it.
    saveFailureAlert = std::make_unique<juce::AlertWindow> (title, failure.getErrorMessage() + "\n\nAny file there before is unchanged.",
                                                            juce::MessageBoxIconType::WarningIcon, &stripFrame);
    saveFailureAlert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    keepButtonsOffTheKeyboard (*saveFailureAlert);

    const juce::Component::SafePointer<juce::AlertWindow> shown (saveFailureAlert.get());
    const juce::Component::SafePointer<ZTEditor> self (this);
    const auto dismissed = [self, shown] (int)
    {
        auto* editor = self.getComponent();
        if (editor != nullptr && ! editor->closing && shown != nullptr && editor->saveFailureAlert.get() == shown.getComponent())
            editor->saveFailureAlert.reset();
    };
    saveFailureAlert->enterModalState (true, juce::ModalCallbackFunction::create (dismissed), false);
}
