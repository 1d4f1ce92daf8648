// The sine of a sweep whose phase is summed frame by frame (phase += step),
// computed by rotation instead of a library call per frame, each value with
// a margin that holds the exact sine. A caller whose result is a monotonic
// function of the sine works it out at both ends of the margin: where the
// two agree, that is the result the exact sine gives; elsewhere it calls
// ExactSin. The output is then the one of a call per frame, bit for bit.
//
// The margins hold for any ExactSin and ExactCos within one unit in the
// last place of the true value (a correctly rounded library is within half
// of one); nothing depends on the last bits of a particular library.
#pragma once

#include <cstdint>

#include "frame/math.h"

// The exact sine and cosine of the module's sweeps: every evaluation whose
// bits reach an output goes through these two.
inline double ExactSin(double x) { return tsymath::Sin(x); }
inline double ExactCos(double x) { return tsymath::Cos(x); }

// Entries past n that SweepSines may write (and that the arrays must have).
inline constexpr uint32_t kSweepSinesPad = 4;

// For j = 0 .. n - 1: phase += step, phases[j] = phase, and sines[j] with
// margins[j] >= 0 such that ExactSin(phases[j]) lies between
// sines[j] - margins[j] and sines[j] + margins[j], both differences rounded
// as the caller's double arithmetic rounds them. The phases are the sums a
// frame-by-frame `phase += step` gives, bit for bit. A margin of 0 means
// sines[j] is ExactSin(phases[j]) itself. The arrays hold n + kSweepSinesPad
// entries.
void SweepSines(double& phase, double step, uint32_t n, double* phases, double* sines, double* margins);
