#include "EditorTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using editortest::EditorHarness;
using widgettest::pumpMessages;

namespace
{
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

    saveDefaultScale (std::numeric_limits<float>::infinity());
    EXPECT_DOUBLE_EQ (getSettingsFile().getDoubleValue ("defaultScale"), 1.0);
    saveDefaultScale (1.75f);
    juce::PropertiesFile reread (getSettingsFileLocation(), juce::PropertiesFile::Options());
    EXPECT_DOUBLE_EQ (reread.getDoubleValue ("defaultScale"), 1.75);
    editortest::setDefaultScale ({});
}

class EditorHostResize : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
    h.hostSetsWidth (471);
    pumpMessages();
    EXPECT_EQ (h.editor->getWidth(), 471);
    EXPECT_EQ (h.editor->getResizeRetryCount(), 0);
    EXPECT_FALSE (h.editor->isRescalePending());
}

TEST_F (EditorHostResize, HostThatKeepsImposingItsWidthWinsAfterFourReverts)
{
    for (int revert = 1; revert <= ZTEditor::maxReverts; ++revert)
    {
        h.hostSetsWidth (600);
        pumpMessages();
        EXPECT_EQ (h.editor->getWidth(), 470) << "revert " << revert;
        EXPECT_EQ (h.editor->getResizeRetryCount(), revert);
    }

    h.hostSetsWidth (600);
    pumpMessages();
    EXPECT_EQ (h.editor->getWidth(), 600);
    EXPECT_FALSE (h.editor->isRescalePending());
    EXPECT_FLOAT_EQ (h.editor->getButtons()[0]->getTransform().mat00, 600.0f / 470.0f);

    // The host giving the editor's own width again ends the fight.
    h.hostSetsWidth (470);
    EXPECT_EQ (h.editor->getResizeRetryCount(), 0);
}

TEST_F (EditorHostResize, ForeignWidthWhileARevertIsQueuedIsNeitherCountedNorKept)
{
    h.hostSetsWidth (600);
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

    for (int tick = 1; tick <= ZTEditor::startupChecks; ++tick)
    {
        h.editor->setScale (1.0f);
        h.editor->timerCallback();
        ASSERT_EQ (h.editor->getWidth(), 705) << "tick " << tick;
    }
    EXPECT_EQ (h.editor->getStartupScaleRetryCount(), ZTEditor::startupChecks);

    h.editor->setScale (1.0f);
    h.editor->timerCallback();
    EXPECT_EQ (h.editor->getWidth(), 470);
}

TEST_F (EditorHostResize, QueuedCallbacksAfterTheEditorIsGoneDoNothing)
{
    h.hostSetsWidth (600); // queues a revert
    ASSERT_TRUE (h.editor->isRescalePending());
    const float scale = h.processor.guiScale.load();
    h.editor.reset();
    pumpMessages();
    EXPECT_FLOAT_EQ (h.processor.guiScale.load(), scale);
}
} // namespace
