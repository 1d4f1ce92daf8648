// The field rows name two commands' modes through functions of those
// commands. Programs that take the module's resource data without its
// commands (rc_writer, the DLL test) hold no use for them; these answer
// "no name" so that the data links on its own.
#include <cstdint>

const char* StretchModeName(int32_t) { return nullptr; }
const char* PitchShiftModeName(int32_t) { return nullptr; }
