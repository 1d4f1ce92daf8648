// The module's own transcendental functions, used instead of the C
// library's sin, cos, exp, log, log10, pow, atan2 and hypot. Each C library
// rounds these its own way (glibc's and mingw's differ by a few units in the
// last place for some arguments), and a moved last bit can move a sample;
// these are computed from the basic IEEE operations alone (+, -, x, /,
// sqrt, all correctly rounded by IEEE 754 on every target with SSE2
// arithmetic), so the Linux and the Windows builds give the same bits.
//
// Sin, Cos, Exp, Log, Log10, Pow, Atan2 and Sinh are correctly rounded (to
// nearest) for finite arguments whose result is a normal number: each is
// evaluated in double-double arithmetic to a relative error below 2^-90.
// Sin, Cos (|x| < 2^20), Exp, Log, Log10, Pow (normal results) and Atan2
// first take a table-driven fast evaluation with an error bound (for most
// arguments near 2^-63 of the result or below), whose rounding is taken
// when the bound cannot move it (Ziv's test); so the fast paths give the
// same bits as the double-double one. A result within 2^-90 of a halfway point
// between two doubles may be rounded to the other neighbour, the same on
// every build. Results in the subnormal range are within one unit in the
// last place.
//
// Sin and Cos reduce their argument with pi / 2 to 192 bits for
// |x| < 2^28; the module's arguments stay far below (the largest are the
// modulation phases, 2 pi x rate x frames / sample rate, below 2^27 for
// any sound of 2^32 frames at 8000 Hz and a rate of 20 Hz). Beyond, the
// reduction is deterministic but loses accuracy.
//
// Hypot follows the steps of GNU libc's (2.35 and later, its form without
// fused multiply-add): h = sqrt(x x + y y) corrected once by (t1 + t2) / 2h,
// with scaling outside 2^-500 .. 2^500; so it gives glibc's results, on
// which the spectral engine's wide form relies (effects/pitch/spectral_pitch.cpp).
#pragma once

namespace tsymath {

double Sin(double x);
double Cos(double x);
double Exp(double x);
double Log(double x);
double Log10(double x);
double Pow(double x, double y);
double Atan2(double y, double x);
double Hypot(double x, double y);
// For the host stand-in's signal library, which computes with the same
// functions (host/signal/filter_coeffs.cpp).
double Sinh(double x);

}  // namespace tsymath
