#include "HostFixture.h"

// The program list is only reachable through the VST3 interfaces themselves:
// JUCE's hosting lists programs only for plug-ins with a program parameter,
// which a plug-in of one program does not have.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

using zthosttest::loadPlugin;

namespace
{
// The names in the component's program lists, as a host reads them.
juce::StringArray programNames (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (client.getIComponentPtr());
            if (units == nullptr)
                return;
            for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Steinberg::Vst::ProgramListInfo info {};
                if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                    continue;
                for (Steinberg::int32 program = 0; program < info.programCount; ++program)
                {
                    Steinberg::Vst::String128 name {};
                    units->getProgramName (info.id, program, name);
                    names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name))));
                }
            }
        }
        juce::StringArray names;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.names;
}
} // namespace

TEST (HostedBundle, ItsOneProgramHasAName)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (programNames (plugin->getInstance()), juce::StringArray { "Default" });
}
