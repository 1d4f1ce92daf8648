// Preset records as text, written and read with the command's format
// string: one conversion per 32-bit word of the block (%d and %i signed,
// %u unsigned, %x hexadecimal; l and h length letters are accepted and
// mean nothing more). The text between conversions is kept as it is; a
// space in the format matches any run of white space when reading.
// Conversions with no text between them ("%d%d") are written with one
// space between their numbers, so every value reads back as it was;
// values that an older version wrote run together are read when only one
// reading fits them, else refused as ambiguous.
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
// A preset name the store can keep and find again: not empty, no '=', '[',
// ']' or line breaks, no white space at either end, not starting with ';'
// or '#' (comments), not all digits (an index names a built-in preset).
bool ValidPresetName(const std::string& name, std::string* error);
// Whether two preset names are the same to the store (case does not count).
bool SamePresetName(const std::string& a, const std::string& b);
// A user preset name that no built-in preset of the dialog has (names
// match without regard to case, as the preset lookup does).
bool UserPresetNameFree(const std::string& name, const std::vector<std::string>& builtins, std::string* error);

}  // namespace tsyhost
