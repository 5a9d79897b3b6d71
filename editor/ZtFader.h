#pragma once

#include "editor/ValueEntrySlider.h"

namespace kovzt
{
// The channel fader: drawn by the fader look-and-feel, handled like any
// value-entry slider.
class ZtFader : public ValueEntrySlider
{
};
} // namespace kovzt
