#pragma once

// Values of the "gateMode" and "linkMode" choice parameters; the choice index
// is the value, so the order here must match the parameter's item list.
enum class GateMode : int
{
    Off = 0,
    Expander = 1,
    Gate = 2
};

enum class LinkMode : int
{
    Dual = 0,
    Stereo = 1
};
