// Other converters on the benchmark's file, beside Resample: SoX's rate
// effect and libsamplerate, each file to file, as `tsyfx run resample` is.
// Each is found at run time and its rows are skipped when it is absent.
#pragma once

#include <cstdint>
#include <string>

// Registers Peer/sox-rate/<rate>, Peer/sox-copy (SoX's own file pass) and
// Peer/libsamplerate-<converter>/<rate> for 22,050 and 48,000 Hz. Counters
// as the module's rows: x_realtime, and vs_host_pass against the host pass
// measured earlier in the run.
void RegisterResamplePeers(const std::string& input, const std::string& dir, uint32_t audioSeconds,
                           const double* hostPassSeconds);
