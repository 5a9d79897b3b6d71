#pragma once

#include "strip/Biquad.h"

// The strip's switchable high-pass and low-pass: two second-order Butterworth
// sections at the host rate, run right after the input stage.
//
// Both sections are always kept designed for their corners, whatever their
// switches say, so that a section switched on mid-session starts with
// up-to-date coefficients. A
// switched-off section is skipped entirely and keeps its state frozen; the
// state is cleared when the section is switched on again so it never replays
// audio from an earlier period.
struct CutFilters
{
    double sampleRate = 48000.0;
    float hpfHz = 31.5f;
    float lpfHz = 18000.0f;
    bool hpfOn = false;
    bool lpfOn = false;
    Biquad hpf;
    Biquad lpf;

    // Stores the rate, clears both sections and designs them.
    void prepare (double newSampleRate) noexcept;

    // Takes one parameter snapshot: a section switched on starts from a
    // cleared state; a section whose corner changed is redesigned.
    void setParameters (float newHpfHz, bool newHpfOn, float newLpfHz, bool newLpfOn) noexcept;

    // One host-rate sample; a section that is off is not touched.
    float process (float x) noexcept
    {
        if (hpfOn)
            x = static_cast<float> (hpf.process (static_cast<double> (x)));
        if (lpfOn)
            x = static_cast<float> (lpf.process (static_cast<double> (x)));
        return x;
    }

    // Designs the high-pass within 20..320 Hz and the low-pass within
    // 6000..19000 Hz (a non-finite corner lands on the lower limit).
    void update() noexcept;

    void designHighPass() noexcept;
    void designLowPass() noexcept;

    // RBJ Butterworth (Q 0.7071) design; the corner is held below 0.49 of the
    // sample rate so the section stays stable at low rates.
    void designSection (Biquad& section, double frequency, bool highPass) const noexcept;
};
