#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

class ZTStripProcessor;

// User presets, the built-in presets and the startup default: the documents
// behind the editor's preset menu. Message thread only.
namespace ztpresets
{
struct FactoryPreset
{
    const char* name;
    std::initializer_list<std::pair<const char*, float>> values; // parameter ID, value in parameter units
};

inline constexpr int numFactoryPresets = 5;

// The built-in presets in menu order.
const std::array<FactoryPreset, numFactoryPresets>& factoryPresets();

// Where user presets live; created (with its parents) on every call.
juce::File getPresetFolder();

inline constexpr const char* presetExtension = ".ztpreset";

// At most this many entries of the preset folder are looked at, whatever they
// are, so that a folder of a million files cannot stall the message thread.
inline constexpr int maxListedEntries = 10000;

// The user presets in the preset folder (not its subfolders, not hidden files),
// sorted by their menu text without regard to case. Only the first
// maxListedEntries entries the system lists are looked at; stoppedAtBound, when
// given, tells whether the folder held more.
juce::Array<juce::File> findUserPresets (bool* stoppedAtBound = nullptr);

inline constexpr int maxShownNameLength = 60;

// The menu text of a preset file: its name without the extension on one line
// (control characters become blanks, malformed bytes U+FFFD), trimmed, and cut
// in the middle to at most maxShownNameLength characters.
juce::String presetName (const juce::File& file);

// The file a typed name saves to: trimmed and made a legal file name that
// cannot leave the preset folder. None when nothing usable is left.
std::optional<juce::File> presetFileForName (const juce::String& typedName);

// Why a typed name for which presetFileForName gives none is refused.
inline constexpr const char* unusableNameReason = "That name cannot be a file name: use letters or digits.";

// Writes the current parameter values as an XML text document, replacing the
// file whole or not at all; a failure says why, for the user.
juce::Result writeStateDocument (ZTStripProcessor& processor, const juce::File& file);

// writeStateDocument, the file's folder (and its parents) made first; a folder
// that cannot be made is named with the system's reason.
juce::Result savePresetFile (ZTStripProcessor& processor, const juce::File& file);

// Makes the parameters the file names take its values; the others keep theirs.
// A file that is not a usable parameter document changes nothing.
bool loadPresetFile (ZTStripProcessor& processor, const juce::File& file);

// Every user parameter to its default, then the preset's own values; each
// parameter is set at most once. The meter parameters are not touched.
void applyFactoryPreset (ZTStripProcessor& processor, const FactoryPreset& preset);

// The current parameter state becomes the startup default of new instances.
juce::Result saveStartupDefault (ZTStripProcessor& processor);
void clearStartupDefault();
bool hasStartupDefault();
} // namespace ztpresets
