#include "editor/DesignSettings.h"
#include "editor/ZTEditor.h"

#include <gtest/gtest.h>

namespace
{
void writeLayout (const juce::File& file, const juce::String& faderValue)
{
    juce::XmlElement root ("PROPERTIES");
    auto* e = root.createNewChildElement ("VALUE");
    e->setAttribute ("name", "layout_zt_fader");
    e->setAttribute ("val", faderValue);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (root.writeTo (file));
}

// A plug-in's process-wide files go when the framework shuts down, as it does
// once the host has released the last instance and view: a Debug host's leak
// check at unload then finds none of them. This test has an executable of its
// own because the shutdown also frees the framework's other shared objects.
TEST (ProcessWideFiles, FreedAndSavedAtShutdownAndReopenedAfter)
{
    const auto layoutFile = kovsum::DesignSettings::defaultFileLocations().perUser;
    writeLayout (layoutFile, "1,2,3,4");

    auto& layout = kovsum::DesignSettings::instance();
    EXPECT_EQ (layout.getBounds ("zt_fader", {}), juce::Rectangle<int> (1, 2, 3, 4));

    // Read once per instance: a change on disk shows only in a fresh one.
    writeLayout (layoutFile, "5,6,7,8");
    EXPECT_EQ (kovsum::DesignSettings::instance().getBounds ("zt_fader", {}), juce::Rectangle<int> (1, 2, 3, 4));

    // Not yet saved: the file waits a few seconds after a change.
    getSettingsFile().setValue ("defaultScale", 1.5);

    juce::DeletedAtShutdown::deleteAll();

    juce::PropertiesFile onDisk (getSettingsFileLocation(), juce::PropertiesFile::Options());
    EXPECT_DOUBLE_EQ (onDisk.getDoubleValue ("defaultScale", -1.0), 1.5);

    EXPECT_EQ (kovsum::DesignSettings::instance().getBounds ("zt_fader", {}), juce::Rectangle<int> (5, 6, 7, 8));
    EXPECT_DOUBLE_EQ (getSettingsFile().getDoubleValue ("defaultScale", -1.0), 1.5);

    juce::DeletedAtShutdown::deleteAll();
    layoutFile.deleteFile();
    getSettingsFileLocation().deleteFile();
}
} // namespace
