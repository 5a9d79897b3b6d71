/*
 * Tests how the editor picks, stores and holds its scale. It starts from the restored state or
 * from the stored default, limited to 1.0 through 2.0, and it persists menu sizes to the settings
 * file, which is left alone when damaged until a change. When the host imposes a foreign width,
 * the editor draws it scaled at once and queues a revert. Reverts are counted up to maxReverts,
 * with placeholders and late repeats left uncounted, after which the host's size is kept and the
 * strip is fitted into it. EditorHarness owns a processor and opens or closes its editor,
 * optionally in a window. hostSetsWidth and hostSetsSize stand for the host resizing it.
 */
#include "EditorTestSupport.h"
#include "WidgetTestSupport.h"
#include "editor/ContextMenu.h"
#include "support/FakeBrowser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using editortest::EditorHarness;
using widgettest::pumpMessages;

namespace
{
// Builds a mouse event at a pixel position, with the given button flags, or {} for a plain move.
// The editor is both the event component and the originator.
juce::MouseEvent pressAt (ZTEditor& editor, juce::Point<float> pixel, juce::ModifierKeys::Flags button)
{
    const auto mods = juce::ModifierKeys (button);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pixel, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &editor, &editor, now, pixel, now, 1, false };
}

// Rebuilds the menu each call, so the tick reflects the current state. A missing item counts as
// not ticked.
bool sizeTicked (ZTEditor& editor, const char* text)
{
    const auto menu = editor.buildContextMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().isTicked;
    return false;
}

// userSet and restored are placed on the processor before the editor opens. defaultScale is the
// stored default, and an empty var stores none. The rest are the expected size and scale.
struct StartupCase
{
    const char* name;
    bool userSet;
    float restored;
    juce::var defaultScale;
    int width, height;
    float scale;
};

TEST (EditorStartupScale, FromRestoredStateOrDefaultScaleLimitedToTheRange)
{
    // Out-of-range defaults are limited: 0.5 gives 1.0, and 3.0 gives 2.0, which is 940 × 1100.
    // Non-numbers give 1.0. A restored user scale of 1.25 beats a default of 2.0. A NaN restored
    // scale gives 1.0 even though the default is 1.5.
    const StartupCase cases[] = {
        { "nothing stored", false, 1.0f, {}, 470, 550, 1.0f },
        { "default 1.5", false, 1.0f, 1.5, 705, 825, 1.5f },
        { "default below range", false, 1.0f, 0.5, 470, 550, 1.0f },
        { "default above range", false, 1.0f, 3.0, 940, 1100, 2.0f },
        { "default not a number", false, 1.0f, "nan", 470, 550, 1.0f },
        { "default unreadable", false, 1.0f, "big", 470, 550, 1.0f },
        { "user's restored scale wins", true, 1.25f, 2.0, 588, 688, 1.25f },
        { "restored not a number", true, std::numeric_limits<float>::quiet_NaN(), 1.5, 470, 550, 1.0f },
    };

    for (const auto& c : cases)
    {
        EditorHarness h;
        // The default must be stored before open(), because the editor reads it while opening.
        editortest::setDefaultScale (c.defaultScale);
        h.processor.guiScaleUserSet = c.userSet;
        h.processor.restoredGuiScale = c.restored;
        h.open();

        EXPECT_EQ (h.editor->getWidth(), c.width) << c.name;
        EXPECT_EQ (h.editor->getHeight(), c.height) << c.name;
        EXPECT_FLOAT_EQ (h.processor.guiScale.load(), c.scale) << c.name;
    }
}

TEST (EditorStartupScale, WindowIsResizableByTheHostOnlyAtTheFixedAspectRatio)
{
    EditorHarness h;
    h.open();
    auto* constrainer = h.editor->getConstrainer();

    EXPECT_TRUE (h.editor->isResizable());
    EXPECT_EQ (constrainer->getMinimumWidth(), 470);
    EXPECT_EQ (constrainer->getMinimumHeight(), 550);
    EXPECT_EQ (constrainer->getMaximumWidth(), 940);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1100);
    // The host may resize between 1× and 2× of the base size, only at the base aspect ratio.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 470.0 / 550.0);
}

TEST (EditorMenuSizes, GiveTheirWindowsStayAndBecomeTheRestoredAndDefaultScale)
{
    const struct
    {
        float scale;
        int width, height;
    } sizes[] = { { 1.0f, 470, 550 }, { 1.25f, 588, 688 }, { 1.5f, 705, 825 }, { 1.75f, 822, 962 }, { 2.0f, 940, 1100 } };

    for (const auto& size : sizes)
    {
        EditorHarness h;
        h.openInWindow();
        h.editor->applyUserScale (size.scale);
        EXPECT_EQ (h.editor->getWidth(), size.width);
        EXPECT_EQ (h.editor->getHeight(), size.height);

        // The startup checks still running would otherwise undo the choice.
        for (int tick = 0; tick < ZTEditor::startupChecks; ++tick)
            h.editor->timerCallback();
        pumpMessages();
        EXPECT_EQ (h.editor->getWidth(), size.width);

        // A menu size is recorded on the processor as the user's restored scale and in the
        // settings file as the default scale.
        EXPECT_TRUE (h.processor.guiScaleUserSet.load());
        EXPECT_FLOAT_EQ (h.processor.restoredGuiScale.load(), size.scale);
        EXPECT_DOUBLE_EQ (getSettingsFile().getDoubleValue ("defaultScale"), size.scale);
        EXPECT_TRUE (getSettingsFileLocation().existsAsFile());

        // Reopened in the same instance, the editor keeps the chosen size.
        h.close();
        h.open();
        EXPECT_EQ (h.editor->getWidth(), size.width);
    }
}

TEST (EditorSettingsFile, LivesInTheUserConfigurationFolder)
{
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (getSettingsFileLocation(), config.getChildFile ("KOV Audio/Tessary Vedudod.settings"));
    EXPECT_TRUE (getSettingsFileLocation().isAChildOf (juce::File ("~/.config")));

    // A non-finite scale is stored as 1.0.
    saveDefaultScale (std::numeric_limits<float>::infinity());
    EXPECT_DOUBLE_EQ (getSettingsFile().getDoubleValue ("defaultScale"), 1.0);
    saveDefaultScale (1.75f);
    juce::PropertiesFile reread (getSettingsFileLocation(), juce::PropertiesFile::Options());
    EXPECT_DOUBLE_EQ (reread.getDoubleValue ("defaultScale"), 1.75);
    // Clears the stored default so that later tests start without one.
    editortest::setDefaultScale ({});
}

// A damaged settings file means the defaults; opening and closing the editor
// leaves it as it is, and only a change replaces it, in the framework's form.
TEST (EditorSettingsFile, DamagedFileIsKeptUntilTheNextChange)
{
    const auto file = getSettingsFileLocation();
    // A truncated XML properties file that cannot be parsed.
    const juce::String damaged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"defaultScale\" val=\"1.5";
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Written without a Unicode header and with "\n" line endings, so the byte-for-byte comparison
    // below is exact.
    ASSERT_TRUE (file.replaceWithText (damaged, false, false, "\n"));
    getSettingsFile().reload();

    EditorHarness h;
    h.open();
    EXPECT_EQ (h.editor->getWidth(), ZTEditor::baseWidth);
    h.close();
    EXPECT_FALSE (getSettingsFile().needsToBeSaved());
    // Opening and closing the editor did not touch the damaged file.
    EXPECT_EQ (file.loadFileAsString(), damaged);

    h.open();
    h.editor->applyUserScale (1.25f);
    h.close();
    // A separate PropertiesFile rereads the file from disk, proving the change was written in a
    // readable form.
    juce::PropertiesFile reread (file, juce::PropertiesFile::Options());
    EXPECT_DOUBLE_EQ (reread.getDoubleValue ("defaultScale", -1.0), 1.25);
    getSettingsFile().reload();
    EXPECT_DOUBLE_EQ (getSettingsFile().getDoubleValue ("defaultScale", -1.0), 1.25);
}

class EditorHostResize : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping inside SetUp also skips the test body.
        ZT_REQUIRE_DISPLAY_OR_SKIP();
        h.openInWindow();
        ASSERT_TRUE (h.editor->isAttached());
        ASSERT_TRUE (h.editor->isShowing());
        ASSERT_EQ (h.editor->getWidth(), 470);
    }

    EditorHarness h;
};

TEST_F (EditorHostResize, ForeignWidthIsDrawnScaledAtOnceThenReverted)
{
    h.hostSetsWidth (600);
    // The foreign width is drawn at once by scaling the widgets by 600 / 470. A revert is queued
    // and counted.
    EXPECT_FLOAT_EQ (h.editor->getFader().getTransform().mat00, 600.0f / 470.0f);
    EXPECT_TRUE (h.editor->isRescalePending());
    EXPECT_EQ (h.editor->getResizeRetryCount(), 1);

    pumpMessages();
    EXPECT_EQ (h.editor->getWidth(), 470);
    EXPECT_EQ (h.editor->getHeight(), 550);
    EXPECT_FLOAT_EQ (h.editor->getFader().getTransform().mat00, 1.0f);
    EXPECT_FALSE (h.editor->isRescalePending());
}

TEST_F (EditorHostResize, WidthWithinOnePixelStays)
{
    // 471 is within one pixel of 470, so it is accepted with no revert.
    h.hostSetsWidth (471);
    pumpMessages();
    EXPECT_EQ (h.editor->getWidth(), 471);
    EXPECT_EQ (h.editor->getResizeRetryCount(), 0);
    EXPECT_FALSE (h.editor->isRescalePending());
}

TEST_F (EditorHostResize, HostThatKeepsImposingItsWidthWinsAndTheScaleFollowsIt)
{
    // Each counted width may come back late, as a host's stale size does;
    // those repeats are answered but not counted, up to an allowance.
    int imposed = 0;
    // The limit of 20 keeps the loop finite if the editor never gives in.
    while (h.editor->getWidth() != 600 && imposed < 20)
    {
        h.hostSetsWidth (600);
        pumpMessages();
        ++imposed;
    }
    // Each counted revert is followed by echoesPerWidth uncounted repeats, then one final
    // imposition is kept. Were echoesPerWidth 1 and maxReverts 3, it would take 2 × 3 + 1 = 7.
    EXPECT_EQ (imposed, (1 + ztscale::RecentWidths::echoesPerWidth) * ZTEditor::maxReverts + 1);
    EXPECT_EQ (h.editor->getResizeRetryCount(), ZTEditor::maxReverts);
    EXPECT_FALSE (h.editor->isRescalePending());
    EXPECT_FLOAT_EQ (h.editor->getButtons()[0]->getTransform().mat00, 600.0f / 470.0f);
    EXPECT_FLOAT_EQ (h.processor.guiScale.load(), 600.0f / 470.0f);

    // The host has the size now: its next one stays at once, until the user
    // picks a size, which is asked for afresh.
    h.hostSetsWidth (700);
    pumpMessages();
    EXPECT_EQ (h.editor->getWidth(), 700);
    // A size the user picks resets the revert count.
    h.editor->applyUserScale (1.0f);
    EXPECT_EQ (h.editor->getWidth(), 470);
    EXPECT_EQ (h.editor->getResizeRetryCount(), 0);
}

TEST_F (EditorHostResize, ForeignWidthWhileARevertIsQueuedIsNeitherCountedNorKept)
{
    h.hostSetsWidth (600);
    // A second foreign width arriving before the queued revert runs adds no count, and the revert
    // still restores 470.
    h.hostSetsWidth (700);
    EXPECT_EQ (h.editor->getResizeRetryCount(), 1);

    pumpMessages();
    EXPECT_EQ (h.editor->getWidth(), 470);
    EXPECT_EQ (h.editor->getResizeRetryCount(), 1);
}

TEST_F (EditorHostResize, OnlyTheEditorsOwnWidgetsTakeTheScale)
{
    juce::Component bubble; // as a slider's popup value display sits on the editor
    h.editor->addAndMakeVisible (bubble);
    h.editor->applyUserScale (2.0f);

    // A component added from outside keeps its identity transform, while the editor's own widgets
    // take the 2× scale.
    EXPECT_TRUE (bubble.getTransform().isIdentity());
    EXPECT_FLOAT_EQ (h.editor->getCaptions()[0]->getTransform().mat00, 2.0f);
    EXPECT_FLOAT_EQ (h.editor->getKnobGroups()[0]->getTransform().mat00, 2.0f);
    EXPECT_FLOAT_EQ (h.editor->getOutputMeterBox().getTransform().mat00, 2.0f);
    h.editor->removeChildComponent (&bubble);
}

TEST_F (EditorHostResize, StartupChecksRestoreTheStartupScaleForSeventyTwoTicks)
{
    h.close();
    editortest::setDefaultScale (1.5);
    h.openInWindow();
    ASSERT_EQ (h.editor->getWidth(), 705);

    // Each tick sees the scale changed back to 1.0 and restores the startup scale of 1.5, which is
    // 705 wide.
    for (int tick = 1; tick <= ZTEditor::startupChecks; ++tick)
    {
        h.editor->setScale (1.0f);
        h.editor->timerCallback();
        ASSERT_EQ (h.editor->getWidth(), 705) << "tick " << tick;
    }
    EXPECT_EQ (h.editor->getStartupScaleRetryCount(), ZTEditor::startupChecks);

    // Once the checks are used up, a change of scale is no longer undone.
    h.editor->setScale (1.0f);
    h.editor->timerCallback();
    EXPECT_EQ (h.editor->getWidth(), 470);
}

TEST_F (EditorHostResize, QueuedCallbacksAfterTheEditorIsGoneDoNothing)
{
    h.hostSetsWidth (600); // queues a revert
    ASSERT_TRUE (h.editor->isRescalePending());
    const float scale = h.processor.guiScale.load();
    // The queued revert runs after the editor is destroyed and must not change the processor's
    // scale.
    h.editor.reset();
    pumpMessages();
    EXPECT_FLOAT_EQ (h.processor.guiScale.load(), scale);
}
} // namespace

namespace
{
// Sizes a host imposes that end up kept: the strip is drawn whole, centred,
// and the mouse finds what is drawn under it.
TEST (EditorHostSize, MouseMapsThroughTheFittedStrip)
{
    EditorHarness h;
    h.open();
    h.hostSetsSize (1400, 1066);
    // The fit gives the scale and the offset that place the design units whole within 1400 × 1066.
    // The fader's transform must match it.
    const auto fit = ztscale::fitToWindow (1400, 1066);
    const auto toPixels = [&] (float x, float y)
    { return juce::Point<float> (x, y).transformedBy (fit.unitsToPixels()); };

    EXPECT_FLOAT_EQ (h.editor->getFader().getTransform().mat00, fit.scale);
    EXPECT_FLOAT_EQ (h.editor->getFader().getTransform().getTranslationX(), fit.offset.x);

    // Over the logo in units the cursor is a hand, a step beside it not.
    h.editor->mouseMove (pressAt (*h.editor, toPixels (312, 468), {}));
    EXPECT_EQ (h.editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    h.editor->mouseMove (pressAt (*h.editor, toPixels (308, 468), {}));
    EXPECT_EQ (h.editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    zttest::FakeBrowser browser;
    // The third point scales by the width ratio alone, where a stretched strip would put the logo.
    // A click there must miss, as must points beside the logo.
    for (const auto miss : { toPixels (308, 494), toPixels (338, 525), juce::Point<float> (338, 494) * (1400.0f / 470.0f) })
        h.editor->mouseDown (pressAt (*h.editor, miss, juce::ModifierKeys::leftButtonModifier));
    // A click on the logo through the fitted mapping opens the maker's site.
    h.editor->mouseDown (pressAt (*h.editor, toPixels (365, 521), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (browser.opened(), ZTEditor::makerSiteUrl);
}

TEST (EditorHostSize, WindowBeyondTheStripIsFilledWithThePanelBackground)
{
    EditorHarness h;
    h.open();
    h.hostSetsSize (1400, 1066);
    const auto image = widgettest::render (*h.editor, 1.0f);
    widgettest::saveRender (image, "editor-host-1400x1066");

    // The panel background. Pixels in the margins must be within a distance of 2 of it.
    const juce::Colour base (0xff2c363e);
    for (const auto margin : { juce::Point<int> (100, 500), juce::Point<int> (1300, 1000) })
        EXPECT_LE (widgettest::colourDistance (image.getPixelAt (margin.x, margin.y), base), 2) << margin.toString();

    // The foot of the strip (panels end at 542 units) is inside the window.
    const auto foot = juce::Point<float> (80, 538).transformedBy (ztscale::fitToWindow (1400, 1066).unitsToPixels());
    EXPECT_LT (foot.y, 1066.0f);
    // The pixel at the strip's foot differs from the background, so the strip is drawn there.
    EXPECT_GT (widgettest::colourDistance (image.getPixelAt ((int) foot.x, (int) foot.y), base), 2);
}

TEST_F (EditorHostResize, PlaceholdersAndLateEchoesAreNotCountedAsReverts)
{
    const struct
    {
        const char* name;
        float chosen; // a size picked first, 0 for none
        std::vector<std::pair<int, int>> sizes;
        int counted;
    } cases[] = {
        { "placeholder while the host maps the window", 0, { { 1, 1 } }, 0 },
        { "no size at all", 0, { { 0, 0 } }, 0 },
        { "a foreign size and its late repeats", 0, { { 600, 566 }, { 600, 566 }, { 600, 566 } }, 1 },
        { "two foreign sizes", 0, { { 600, 566 }, { 700, 819 } }, 2 },
        { "the editor's own earlier size coming back", 1.5f, { { 470, 550 } }, 0 },
    };

    for (const auto& c : cases)
    {
        EditorHarness g;
        g.openInWindow();
        // A chosen value of 0 means no size is picked first.
        if (c.chosen > 0)
            g.editor->applyUserScale (c.chosen);
        for (const auto& [w, hgt] : c.sizes)
        {
            g.hostSetsSize (w, hgt);
            pumpMessages();
        }
        EXPECT_EQ (g.editor->getResizeRetryCount(), c.counted) << c.name;
        EXPECT_FALSE (g.editor->isRescalePending()) << c.name;
    }
}

TEST_F (EditorHostResize, SizeTheHostRefusesForGoodLeavesTickAndDefaultOnTheDrawnScale)
{
    // The editor of a session reopened at 200 % in a host that keeps the
    // window at least as large as it was saved.
    h.close();
    h.processor.guiScaleUserSet = true;
    h.processor.restoredGuiScale = 2.0f;
    h.openInWindow();
    ASSERT_EQ (h.editor->getWidth(), 940);

    h.editor->applyUserScale (1.0f); // Size: 100 %
    // The host keeps reimposing 940 × 1100 until the editor gives in. The bound of 20 keeps the
    // loop finite.
    for (int i = 0; i < 20 && h.editor->getWidth() != 940; ++i)
    {
        h.hostSetsSize (940, 1100);
        pumpMessages();
    }

    // When the host wins, the drawn 2.0 becomes the processor's scale, the restored scale, the
    // stored default and the ticked menu size, replacing the 100 % the user picked.
    EXPECT_EQ (h.editor->getWidth(), 940);
    EXPECT_FLOAT_EQ (h.processor.guiScale.load(), 2.0f);
    EXPECT_FLOAT_EQ (h.processor.restoredGuiScale.load(), 2.0f);
    EXPECT_DOUBLE_EQ (getSettingsFile().getDoubleValue ("defaultScale"), 2.0);
    EXPECT_TRUE (sizeTicked (*h.editor, "200 %"));
    EXPECT_FALSE (sizeTicked (*h.editor, "100 %"));
}
} // namespace
