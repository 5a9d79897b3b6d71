#include "plugin/ParameterSnapshot.h"

#include "plugin/ReadVedudodParams.h"

#include <cstring>

ParameterSnapshot::ParameterSnapshot (juce::AudioProcessorValueTreeState& state)
{
    // readVedudodParams asks for every ID once, always in the same order, so
    // the n-th value it asks for on a block is the n-th source found here.
    size_t count = 0;
    readVedudodParams ([&] (const char* id)
                       {
                           jassert (count < numParameters);
                           if (count < numParameters)
                               sources[count++] = { id, state.getRawParameterValue (id) };
                           return 0.0f; });
    jassert (count == numParameters);
}

VedudodParams ParameterSnapshot::read() const noexcept
{
    size_t next = 0;
    return readVedudodParams ([&] (const char* id)
                              {
                                  const auto& source = sources[next++];
                                  jassert (std::strcmp (source.id, id) == 0);
                                  juce::ignoreUnused (id);
                                  return source.value->load(); });
}
