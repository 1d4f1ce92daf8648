// tsyfx.exe reads a sound from standard input (INPUT -) and writes one to
// standard output (-o -) byte for byte, and its text lines end in '\n' as
// on Linux: both streams in binary mode from the start, before main runs
// (the C runtime opens them in text mode, which would turn each 0x0A byte
// of a sound into 0x0D 0x0A). Standard error stays as it is.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace {

const bool kBinaryStreams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  return true;
}();

}  // namespace
