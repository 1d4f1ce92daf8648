// The host's signal services (TSYSIG32) as the module calls them: FFT and
// filter coefficients. Implemented by the host stand-in (host/signal).
#pragma once

#include <cstdint>

#include "frame/host/call_convention.h"

extern "C" {
void* TSY_CALL TsSig_PrepareFFT(int32_t flags, int32_t size, int32_t reserved);
void TSY_CALL TsSig_FFT(void* handle, double* data, int32_t size, double scale);
void TSY_CALL TsSig_UnprepareFFT(void* handle);
void TSY_CALL TsSig_FindLowShelfCutCoeffs(double* coeffs, const double* spec);
void TSY_CALL TsSig_FindHiShelfCutCoeffs(double* coeffs, const double* spec);
void TSY_CALL TsSig_FindLowShelfBoostCoeffs(double* coeffs, const double* spec);
void TSY_CALL TsSig_FindHiShelfBoostCoeffs(double* coeffs, const double* spec);
void TSY_CALL TsSig_FindBandPassCoeffs(double* coeffs, const double* spec);
}
