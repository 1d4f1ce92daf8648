// Other time stretchers on the benchmark's file, beside Time Compress/Expand:
// SoX's tempo effect and Rubber Band's command-line tool, each file to
// file, as `tsyfx run time-compress-expand` is. Each is found at run time
// and its rows are skipped when it is absent.
#pragma once

#include <cstdint>
#include <string>

// Registers Peer/sox-tempo/<length> and Peer/rubberband/<length> for final
// lengths of 85 % and 120 %. Counters as the module's rows: x_realtime, and
// vs_host_pass against the host pass measured earlier in the run.
void RegisterStretchPeers(const std::string& input, const std::string& dir, uint32_t audioSeconds,
                          const double* hostPassSeconds);
