/*
 * Tests the editor's context menu, its preset save dialog and its save-failure alerts. The helpers
 * find a menu item by its text and run its action. The fixture deletes the parent of the preset
 * folder before and after each test, so presets and the startup default always start absent. Tests
 * without a display call menu actions directly. The EditorWindow tests need a display and drive
 * dialogs and menus through keyPressed, then pumpMessages so that posted results run. Off Windows,
 * PipeWatch runs a step beside a watchdog thread, so that a read blocked on a named pipe is
 * reported instead of hanging the run.
 */
#include "WidgetTestSupport.h"
#include "editor/ContextMenu.h"
#include "editor/DesignSettings.h"
#include "editor/Presets.h"
#include "editor/ZTEditor.h"
#include "support/FakeBrowser.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
using zttest::raw;

// Walks the menu and its submenus (the true argument) and returns the first item whose text
// matches exactly, or nullptr. The pointer refers to an item held by the menu, so the menu must
// outlive it.
const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// An absent item gives an empty std::function. Calling that throws std::bad_function_call, so a
// renamed or missing item fails the test loudly.
std::function<void()> actionOf (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = find (menu, text);
    return item != nullptr ? item->action : nullptr;
}

// Reloads first, so the value comes from the file on disk rather than from memory. The fallback -1
// marks that no default is stored.
double storedDefaultScale()
{
    getSettingsFile().reload();
    return getSettingsFile().getDoubleValue ("defaultScale", -1.0);
}

class EditorMenu : public ::testing::Test
{
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    // Deleting the parent of the preset folder recursively removes the presets and everything
    // stored beside them.
    static void clean() { ztpresets::getPresetFolder().getParentDirectory().deleteRecursively(); }
};

using EditorWindow = EditorMenu;

// Converts design units to pixels by the editor's width over the 470-unit base width. For example,
// at width 940 the point (157, 300) becomes (314, 600). Both the event component and the
// originator are the editor.
juce::MouseEvent rightClickAt (ZTEditor& editor, juce::Point<float> units)
{
    const auto p = units * ((float) editor.getWidth() / 470.0f);
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &editor, &editor, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
}
} // namespace

// The menu built here is reused below after the scale has changed, so its actions must act on the
// editor as it is when they run.
TEST_F (EditorMenu, ItemsActOnTheEditorAndItsProcessor)
{
    ZTStripProcessor processor;
    auto editor = std::make_unique<ZTEditor> (processor);
    const auto menu = editor->buildContextMenu();

    // 150 % gives 470 × 1.5 = 705 by 550 × 1.5 = 825, marks the scale as the user's choice, and
    // stores 1.5 as the default scale.
    actionOf (menu, "150 %")();
    EXPECT_TRUE (processor.guiScaleUserSet);
    EXPECT_EQ (editor->getWidth(), 705);
    EXPECT_EQ (editor->getHeight(), 825);
    EXPECT_DOUBLE_EQ (storedDefaultScale(), 1.5);

    editor->setScale (1.75f);
    // Saving the startup default also stores the current scale, here 1.75, as the default scale.
    actionOf (editor->buildContextMenu(), "Save Current as Startup Default")();
    EXPECT_TRUE (getStartupDefaultFile().existsAsFile());
    EXPECT_DOUBLE_EQ (storedDefaultScale(), 1.75);
    // The menu is rebuilt so that the enabled state reflects the file that was just written.
    EXPECT_TRUE (find (editor->buildContextMenu(), "Clear Startup Default")->isEnabled);
    actionOf (editor->buildContextMenu(), "Clear Startup Default")();
    EXPECT_FALSE (getStartupDefaultFile().exists());

    // The Mix Glue preset sets compRel and compRatio.
    actionOf (menu, "Mix Glue")();
    EXPECT_FLOAT_EQ (raw (processor, "compRel"), 3300.0f);
    EXPECT_FLOAT_EQ (raw (processor, "compRatio"), 2.0f);

    // The FakeBrowser must exist before the action runs so that it captures the address opened.
    zttest::FakeBrowser browser;
    actionOf (menu, "Manual...")();
    EXPECT_EQ (browser.opened(), ztmenu::manualAddress);
}

// The menu outlives its editor. Every action picked afterwards must notice that the editor is gone
// and leave the processor, the files and the browser untouched.
TEST_F (EditorMenu, ActionsChosenBeforeTheEditorClosedDoNothing)
{
    ZTStripProcessor processor;
    auto editor = std::make_unique<ZTEditor> (processor);
    const auto menu = editor->buildContextMenu();
    editor.reset();

    zttest::FakeBrowser browser;
    for (const char* text : { "200 %", "Vocal", "Save Current as Startup Default", "Save Preset...", "Manual..." })
        actionOf (menu, text)();

    EXPECT_FALSE (processor.guiScaleUserSet);
    // A freshly built processor supplies the untouched value of compRatio, so the Vocal preset
    // must not have applied.
    EXPECT_FLOAT_EQ (raw (processor, "compRatio"), raw (*std::make_unique<ZTStripProcessor>(), "compRatio"));
    EXPECT_FALSE (getStartupDefaultFile().exists());
    // An empty string means no address was opened.
    EXPECT_EQ (browser.opened(), "");
}

#if ! JUCE_WINDOWS
namespace
{
// Runs a step that may read the given named pipes. Should it still be running
// after a generous limit, it is waiting for a writer: one is opened on every
// pipe, which lets the step go on, and the step counts as having waited.
class PipeWatch
{
public:
    explicit PipeWatch (std::vector<juce::File> pipesToWatch) : pipes (std::move (pipesToWatch)) {}

    // Runs the step on the calling thread while the watchdog polls every 20 ms. Once the 60 s
    // deadline passes, it marks the step as rescued and keeps opening writers on every pipe each
    // poll, because the step may open several pipes one after another. Returns true only if the
    // step finished before the deadline.
    template <typename Step>
    bool returnsWithoutWaiting (Step&& step)
    {
        // These are atomic because both threads read and write them. The lambda captures them by
        // reference.
        std::atomic<bool> done { false }, rescued { false };
        std::thread watchdog ([&]
                              {
                                  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
                                  while (! done)
                                  {
                                      if (std::chrono::steady_clock::now() > deadline)
                                      {
                                          rescued = true;
                                          // A non-blocking write-only open of a FIFO fails while
                                          // it has no reader, so a failure is ignored. The open
                                          // succeeds only while something is blocked reading, and
                                          // it releases that reader.
                                          for (const auto& pipe : pipes)
                                              if (const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                                                  ::close (fd);
                                      }
                                      std::this_thread::sleep_for (std::chrono::milliseconds (20));
                                  } });
        step();
        done = true;
        // Joined before returning, because the watchdog refers to locals of this frame.
        watchdog.join();
        return ! rescued;
    }

private:
    std::vector<juce::File> pipes;
};

// Any existing file is deleted first because mkfifo fails on a path that exists. The pipe is
// returned so that it can be made inline where the file is listed.
juce::File makePipe (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
    return file;
}

// True only when the path exists and is a FIFO. stat follows the path rather than opening it, so a
// pipe is never blocked on here.
bool isPipe (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}
} // namespace

// A named pipe where a file is read counts as a file that is not a parameter
// document (or as no settings): nothing waits for a writer, nothing replaces it.
TEST_F (EditorMenu, NamedPipesInPlaceOfFilesAreRefusedWithoutWaiting)
{
    const auto layoutFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("layout-pipes");
    const kovsum::DesignSettings::FileLocations layoutFiles { layoutFolder.getChildFile ("user.layout"), layoutFolder.getChildFile ("all.layout") };
    const auto preset = ztpresets::getPresetFolder().getChildFile ("Piped.ztpreset");
    // The folder list the framework reads to find the user's folders comes first.
    const auto folderList = makePipe (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/user-dirs.dirs"));
    // Every file that instantiation, the editor, the preset menu or the layout may read is
    // replaced by a pipe.
    PipeWatch watch ({ folderList, makePipe (getStartupDefaultFile()), makePipe (preset), makePipe (getSettingsFileLocation()),
                       makePipe (layoutFiles.perUser), makePipe (layoutFiles.allUsers) });

    std::unique_ptr<ZTStripProcessor> processor;
    EXPECT_TRUE (watch.returnsWithoutWaiting ([&] { processor = std::make_unique<ZTStripProcessor>(); })) << "instantiation";
    // compThr is then set to -8, so that any later preset load that did take effect would show.
    EXPECT_FLOAT_EQ (raw (*processor, "compThr"), 20.0f);
    zttest::setRaw (*processor, "compThr", -8.0f);

    std::unique_ptr<ZTEditor> editor;
    EXPECT_TRUE (watch.returnsWithoutWaiting ([&]
                                              {
                                                  // The settings are reloaded so that the piped
                                                  // settings file is read again while the editor
                                                  // opens.
                                                  getSettingsFile().reload();
                                                  editor = std::make_unique<ZTEditor> (*processor); }))
        << "opening the editor";
    // With no readable settings, the editor opens at the base width.
    EXPECT_EQ (editor->getWidth(), ZTEditor::baseWidth);

    // The piped preset is still listed in the menu under its name. ASSERT_TRUE stops the test
    // before calling an empty action.
    const auto load = actionOf (editor->buildContextMenu(), "Piped");
    ASSERT_TRUE (load);
    EXPECT_TRUE (watch.returnsWithoutWaiting (load)) << "loading the preset";
    bool taken = true;
    // taken starts as true, so only a false returned by loadPresetFile can pass the check that
    // follows.
    EXPECT_TRUE (watch.returnsWithoutWaiting ([&] { taken = ztpresets::loadPresetFile (*processor, preset); }));
    EXPECT_FALSE (taken);
    EXPECT_FLOAT_EQ (raw (*processor, "compThr"), -8.0f);

    kovsum::DesignSettings layout (layoutFiles);
    juce::Rectangle<int> faderBounds;
    // An unreadable layout yields the fallback rectangle that was passed in.
    EXPECT_TRUE (watch.returnsWithoutWaiting ([&] { faderBounds = layout.getBounds ("zt_fader", { 1, 2, 3, 4 }); })) << "reading the layout";
    EXPECT_EQ (faderBounds, juce::Rectangle<int> (1, 2, 3, 4));

    editor.reset();
    // Closing the editor must neither mark the settings as changed nor replace the pipe with a
    // regular file.
    EXPECT_FALSE (getSettingsFile().needsToBeSaved());
    EXPECT_TRUE (isPipe (getSettingsFileLocation()));

    // These pipes lie outside the folder the fixture cleans, so they are removed here, and the
    // settings are reloaded so that later tests do not read a pipe.
    getSettingsFileLocation().deleteFile();
    getSettingsFile().reload();
    layoutFolder.deleteRecursively();
    folderList.deleteFile();
}
#endif

// Dialog, menu window and mouse: these need a display (run under xvfb-run).
TEST_F (EditorWindow, SaveDialogWritesTheTrimmedNameOrStaysOpenSayingWhy)
{
    ZT_REQUIRE_DISPLAY_OR_SKIP();
    ZTStripProcessor processor;
    ZTEditor editor (processor);
    // Builds the path of the .ztpreset file with the given name in the preset folder.
    const auto preset = [] (const char* name)
    { return ztpresets::getPresetFolder().getChildFile (juce::String (name) + ".ztpreset"); };
    // Every file under the user's folder, hidden ones too.
    const auto allFiles = []
    {
        juce::StringArray names;
        for (const auto& f : juce::File::getSpecialLocation (juce::File::userHomeDirectory).findChildFiles (juce::File::findFiles, true))
            names.add (f.getFullPathName());
        names.sort (false);
        return names;
    };
    // Sends the key straight to the dialog's component, where the buttons' shortcuts handle it,
    // then pumps messages so the dialog's asynchronous result runs.
    const auto press = [] (juce::AlertWindow* dialog, int key)
    {
        static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (key)); // the buttons' shortcuts
        widgettest::pumpMessages();
    };

    // Names are trimmed and reduced to their last path component, so "../../outside" saves as
    // "outside". Names that are empty, or made only of spaces, dots or separators, are refused.
    const struct
    {
        const char* typed;
        int key; // Return saves, Escape cancels
        const char* written; // null: nothing is written
        bool refused; // the dialog stays open and says why
    } cases[] {
        { "  Lead vocal  ", juce::KeyPress::returnKey, "Lead vocal", false },
        { "Cancelled", juce::KeyPress::escapeKey, nullptr, false },
        { "../../outside", juce::KeyPress::returnKey, "outside", false },
        { "", juce::KeyPress::returnKey, nullptr, true },
        { "   ", juce::KeyPress::returnKey, nullptr, true },
        { ".", juce::KeyPress::returnKey, nullptr, true },
        { "..", juce::KeyPress::returnKey, nullptr, true },
        { " . .. ", juce::KeyPress::returnKey, nullptr, true },
        { "///", juce::KeyPress::returnKey, nullptr, true },
        { ":::", juce::KeyPress::returnKey, nullptr, true },
    };

    for (const auto& c : cases)
    {
        // The trace quotes the typed text, so that a blank or space-only name can be seen in a
        // failure.
        SCOPED_TRACE (std::string ("\"") + c.typed + "\"");
        const auto before = allFiles();
        editor.showSavePresetDialog();
        auto* dialog = editor.getPresetDialog();
        ASSERT_NE (dialog, nullptr);
        // Each opening starts from the same suggested name.
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
        dialog->getTextEditor ("name")->setText (c.typed);
        press (dialog, c.key);

        if (c.refused)
        {
            EXPECT_EQ (editor.getPresetDialog(), dialog);
            EXPECT_TRUE (dialog->isCurrentlyModal());
            EXPECT_TRUE (dialog->getDescription().contains (ztpresets::unusableNameReason)) << dialog->getDescription();
            EXPECT_EQ (editor.getSaveFailureAlert(), nullptr);
            EXPECT_EQ (allFiles(), before);
            // Escape closes the refused dialog, so the next case starts with no dialog open.
            press (dialog, juce::KeyPress::escapeKey);
        }
        EXPECT_EQ (editor.getPresetDialog(), nullptr);
        if (c.written != nullptr)
        {
            EXPECT_TRUE (preset (c.written).existsAsFile());
            // Exactly one file is added: the preset.
            EXPECT_EQ (allFiles().size(), before.size() + 1);
        }
        else
        {
            EXPECT_EQ (allFiles(), before);
        }
    }
    // The stripped path components must not have led to a write one folder up.
    EXPECT_FALSE (ztpresets::getPresetFolder().getParentDirectory().getChildFile ("outside.ztpreset").exists());

    // A refused name is selected: what is typed next replaces it, and saves.
    editor.showSavePresetDialog();
    auto* dialog = editor.getPresetDialog();
    dialog->getTextEditor ("name")->setText ("..");
    press (dialog, juce::KeyPress::returnKey);
    ASSERT_EQ (editor.getPresetDialog(), dialog);
    // The rendered dialog is saved for inspection.
    widgettest::saveRender (static_cast<juce::Component*> (dialog)->createComponentSnapshot (dialog->getLocalBounds()), "save-preset-refused-name");
    auto* field = dialog->getTextEditor ("name");
    // The refusal selects the whole name, so inserting at the caret replaces it instead of
    // appending to it.
    EXPECT_EQ (field->getHighlightedText(), "..");
    field->insertTextAtCaret ("Second try");
    press (dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (editor.getPresetDialog(), nullptr);
    EXPECT_TRUE (preset ("Second try").existsAsFile());
}

TEST_F (EditorWindow, ReplacedDialogsLateAnswerLeavesItsSuccessor)
{
    ZT_REQUIRE_DISPLAY_OR_SKIP();
    ZTStripProcessor processor;
    ZTEditor editor (processor);

    editor.showSavePresetDialog();
    editor.showSavePresetDialog(); // the first is deleted and answers 0 later
    auto* second = editor.getPresetDialog();
    // Pumping lets the first dialog's late answer arrive. It must not clear or act on its
    // successor.
    widgettest::pumpMessages();
    ASSERT_EQ (editor.getPresetDialog(), second);

    second->getTextEditor ("name")->setText ("Second");
    static_cast<juce::Component*> (second)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    widgettest::pumpMessages();
    EXPECT_EQ (editor.getPresetDialog(), nullptr);
    EXPECT_TRUE (ztpresets::getPresetFolder().getChildFile ("Second.ztpreset").existsAsFile());
}

// The dialog holds a typed name when the editor is destroyed. Pumping lets any pending answer run,
// and it must not save.
TEST_F (EditorWindow, DialogOpenWhenTheEditorClosesWritesNothing)
{
    ZT_REQUIRE_DISPLAY_OR_SKIP();
    ZTStripProcessor processor;
    auto editor = std::make_unique<ZTEditor> (processor);
    editor->showSavePresetDialog();
    editor->getPresetDialog()->getTextEditor ("name")->setText ("Orphan");
    editor.reset();
    widgettest::pumpMessages();
    EXPECT_TRUE (ztpresets::findUserPresets().isEmpty());
}

TEST_F (EditorWindow, FailedSavesShowWhyInAnAlertThatGoesWithTheEditor)
{
    ZT_REQUIRE_DISPLAY_OR_SKIP();
    // The folder that holds the presets and the startup default is a file.
    const auto productFolder = ztpresets::getPresetFolder().getParentDirectory();
    ASSERT_TRUE (productFolder.deleteRecursively());
    ASSERT_TRUE (productFolder.replaceWithText ("in the way"));

    ZTStripProcessor processor;
    auto editor = std::make_unique<ZTEditor> (processor);
    // Yields an empty string while no alert is open.
    const auto alertText = [&]
    { return editor->getSaveFailureAlert() != nullptr ? editor->getSaveFailureAlert()->getDescription() : juce::String(); };

    editor->showSavePresetDialog();
    editor->getPresetDialog()->getTextEditor ("name")->setText ("Lead");
    static_cast<juce::Component*> (editor->getPresetDialog())->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    widgettest::pumpMessages();
    EXPECT_EQ (editor->getPresetDialog(), nullptr);
    // Why the folder could not be made, not the write's own failure that follows.
    EXPECT_TRUE (alertText().startsWith ("Preset Not Saved")) << alertText();
    EXPECT_TRUE (alertText().contains ("Could not create the folder \"" + productFolder.getChildFile ("Presets").getFullPathName() + "\": ")) << alertText();
#if ! JUCE_WINDOWS
    EXPECT_TRUE (alertText().contains (std::strerror (EEXIST))) << alertText();
#endif

    // Return dismisses the alert, and the editor then reports no alert.
    static_cast<juce::Component*> (editor->getSaveFailureAlert())->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    widgettest::pumpMessages();
    EXPECT_EQ (editor->getSaveFailureAlert(), nullptr);

    actionOf (editor->buildContextMenu(), "Save Current as Startup Default")();
    EXPECT_TRUE (alertText().startsWith ("Startup Default Not Saved")) << alertText();
    // Saving the startup default needs the product folder itself, so its alert names that folder.
    // The blocking file must be left as it is.
    EXPECT_TRUE (alertText().contains ("Could not create the folder \"" + productFolder.getFullPathName() + "\": ")) << alertText();
    EXPECT_TRUE (productFolder.existsAsFile());

    // Destroying the editor takes the open alert with it and leaves no modal component behind.
    editor.reset(); // with the alert still open
    widgettest::pumpMessages();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (EditorWindow, RightClickOpensTheMenuExceptOverAKnobGroup)
{
    ZT_REQUIRE_DISPLAY_OR_SKIP();
    ZTStripProcessor processor;
    ZTEditor editor (processor);
    widgettest::MouseDriver window (editor); // puts the editor on the desktop

    const auto* group = editor.getKnobGroups().getFirst();
    ASSERT_NE (group, nullptr);
    // At scale 1 the editor is 470 wide, so rightClickAt leaves this point in pixels unchanged.
    const auto overGroup = group->getBounds().toFloat().getCentre();

    const struct
    {
        juce::Point<float> at;
        bool opens;
    } cases[] { { { 157.0f, 300.0f }, true }, { { 15.0f, 531.0f }, true }, { { 330.0f, 490.0f }, true }, { overGroup, false } };

    for (const auto& c : cases)
    {
        editor.mouseDown (rightClickAt (editor, c.at));
        widgettest::pumpMessages();
        // dismissAllActiveMenus reports whether any menu was open, which shows whether the click
        // opened one.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), c.opens) << c.at.toString();
        widgettest::pumpMessages();
    }
}

TEST_F (EditorWindow, MenuAndDialogsAreDrawnAtTheEditorsScale)
{
    ZT_REQUIRE_DISPLAY_OR_SKIP();
    for (const float scale : { 1.0f, 2.0f })
    {
        ZTStripProcessor processor;
        ZTEditor editor (processor);
        editor.setScale (scale);

        const auto onDesktop = [] (juce::Component* c)
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (desktop.getComponent (i) == c)
                    return true;
            return false;
        };
        auto& desktop = juce::Desktop::getInstance();
        // The menu window is expected to be added to the desktop as the last component, at index
        // before.
        const int before = desktop.getNumComponents();
        editor.showContextMenu ({ 200, 200 });
        widgettest::pumpMessages();
        ASSERT_EQ (desktop.getNumComponents(), before + 1) << scale;
        auto* menuWindow = desktop.getComponent (before);
        // The menu window is drawn at the same scale as the editor.
        EXPECT_FLOAT_EQ (menuWindow->getDesktopScaleFactor(), scale);
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        widgettest::pumpMessages();
        // A dismissed menu window must leave the desktop.
        EXPECT_FALSE (onDesktop (menuWindow));

        editor.showSavePresetDialog();
        auto* dialog = editor.getPresetDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_FLOAT_EQ (static_cast<juce::Component*> (dialog)->getDesktopScaleFactor(), scale);
        static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        widgettest::pumpMessages();

        // Called directly, so the alert can be checked without making a save fail.
        editor.showSaveFailure ("Preset Not Saved", juce::Result::fail ("Not a directory"));
        auto* alert = editor.getSaveFailureAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_FLOAT_EQ (static_cast<juce::Component*> (alert)->getDesktopScaleFactor(), scale);
        static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        widgettest::pumpMessages();
    }
}

namespace
{
// The windows on the desktop now that were not among `before`, in the order
// they opened: the menu and its open submenus.
juce::Array<juce::Component*> windowsOpenedSince (const juce::Array<juce::Component*>& before)
{
    juce::Array<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); ! before.contains (c) && c->isShowing())
            windows.add (c);
    return windows;
}

// Every window on the desktop that is showing.
juce::Array<juce::Component*> desktopWindows()
{
    return windowsOpenedSince ({});
}

// Menus open and move synchronously. No messages run in between: the menu's
// timer would close it whenever the virtual display gives no window the focus.
void press (juce::Component* menuWindow, int keyCode)
{
    menuWindow->keyPressed (juce::KeyPress (keyCode));
}
} // namespace

TEST_F (EditorWindow, ThousandsOfPresetsStayOnTheScreenAndTheLastOneLoads)
{
    ZT_REQUIRE_DISPLAY_OR_SKIP();
    // Every preset holds an empty parameter list except the last, which sets compThr to -7, so
    // only loading that one changes the processor.
    const int count = 5000;
    const auto folder = ztpresets::getPresetFolder();
    for (int i = 1; i <= count; ++i)
        ASSERT_TRUE (folder.getChildFile ("Take " + juce::String (i) + ".ztpreset").replaceWithText ("<PARAMS/>"));
    ASSERT_TRUE (folder.getChildFile ("Take " + juce::String (count) + ".ztpreset")
                     .replaceWithText ("<PARAMS><PARAM id=\"compThr\" value=\"-7\"/></PARAMS>"));

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        ZTStripProcessor processor;
        ZTEditor editor (processor);
        editor.setScale (scale);

        // Taken before the menu opens, so the menu and its submenus can be told apart from windows
        // that were already open.
        const auto before = desktopWindows();
        editor.showContextMenu ({ 200, 200 });
        auto windows = windowsOpenedSince (before);
        ASSERT_EQ (windows.size(), 1);
        press (windows.getLast(), juce::KeyPress::downKey);  // Presets
        press (windows.getLast(), juce::KeyPress::rightKey); // its first item
        windows = windowsOpenedSince (before);
        // The Presets submenu is now open.
        ASSERT_EQ (windows.size(), 2);

        // Up from a window's first item goes round to its last: the last group,
        // then the last preset in it.
        press (windows.getLast(), juce::KeyPress::upKey);
        // Right opens the submenu of the last group.
        press (windows.getLast(), juce::KeyPress::rightKey);
        windows = windowsOpenedSince (before);
        ASSERT_EQ (windows.size(), 3);
        press (windows.getLast(), juce::KeyPress::upKey);

        // Each window's bounds on screen must lie within the primary display. The windows'
        // snapshots are composited at their screen bounds into one image of the whole screen.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        juce::Image shot (juce::Image::RGB, screen.getWidth(), screen.getHeight(), true);
        for (auto* w : windows)
        {
            ASSERT_NE (w->getPeer(), nullptr);
            const auto bounds = w->getPeer()->getBounds();
            EXPECT_TRUE (screen.contains (bounds)) << bounds.toString() << " on " << screen.toString();
            juce::Graphics g (shot);
            g.drawImage (w->createComponentSnapshot (w->getLocalBounds(), true, scale), bounds.toFloat());
        }
        widgettest::saveRender (shot, "preset-menu-" + juce::String (count) + "-at-" + juce::String (juce::roundToInt (scale * 100)));

        // Return chooses the highlighted last preset.
        press (windows.getLast(), juce::KeyPress::returnKey);
        widgettest::pumpMessages(); // the chosen item's action is posted
        EXPECT_FLOAT_EQ (raw (processor, "compThr"), -7.0f);
        // Dismisses any menus still open, so the next scale starts with none.
        juce::PopupMenu::dismissAllActiveMenus();
        widgettest::pumpMessages();
    }
}
