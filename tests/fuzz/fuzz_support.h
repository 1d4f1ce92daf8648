// What the fuzz targets share: a private temp folder for the files they
// make from an input, a check that stops the run on a broken invariant, and
// a reader that takes small choices off the front of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tsyfuzz {

// A folder of this process under $TMPDIR (default /tmp), made on first use
// and removed with everything in it when the process ends.
const std::string& TempDir();

// Writes bytes to a file in TempDir() named name; answers its path.
std::string WriteTempFile(const std::string& name, const uint8_t* data, size_t size);

// Stops the process with the message when the condition does not hold, so
// that libFuzzer (or the corpus replay) reports the input as a crash.
void Check(bool condition, const char* what, const std::string& detail = {});

// The input, read from the front: a byte at a time for choices, the rest as
// text. Reads past the end give zeros and empty text.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Text up to the next separator byte (not included) or the end.
  std::string Until(char separator);
  std::string Rest();
  bool Empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace tsyfuzz
