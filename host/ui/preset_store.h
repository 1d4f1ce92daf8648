// Preset records as text, written and read with the command's format
// string: one conversion per 32-bit word of the block (%d and %i signed,
// %u unsigned, %x hexadecimal; l and h length letters are accepted and
// mean nothing more). The text between conversions is kept as it is; a
// space in the format matches any run of white space when reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tsyhost {

// Writes at most `count` words.
[[nodiscard]] bool FormatPresetValues(const std::string& format, const uint32_t* words, size_t count, std::string* out,
                                      std::string* error);
// Reads min(conversions, words) values; any other text is an error.
[[nodiscard]] bool ParsePresetValues(const std::string& format, const std::string& text, size_t words,
                                     std::vector<uint32_t>* out, std::string* error);
// A preset name the store can keep: not empty, no '=', '[', ']' or line
// breaks, no white space at either end.
bool ValidPresetName(const std::string& name, std::string* error);

}  // namespace tsyhost
