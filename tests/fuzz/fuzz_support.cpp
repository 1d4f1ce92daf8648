/*
 * Makes one scratch folder on first use, writes inputs into it and aborts the process when a check
 * fails. Dir() creates the folder and registers its removal, and the file writer goes through it
 * and through Check. Input moves one position forward over bytes it does not own, so the order of
 * reads decides what each one gets.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tsyfuzz {

namespace {

// Declared early because Dir() registers it, while its body calls Dir().
void RemoveTempDir();

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tsy-fuzz-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return name.data();
}

// Kept for the whole process (never destroyed), so that the exit handler
// that removes the folder still has its name.
const std::string& Dir() {
  static const std::string* dir = [] {
    auto* made = new std::string(MakeTempDir());
    std::atexit(RemoveTempDir);
    return made;
  }();
  return *dir;
}

void RemoveTempDir() {
  // With an error code, a failed removal does not throw during exit.
  std::error_code ec;
  std::filesystem::remove_all(Dir(), ec);
}

}  // namespace

const std::string& TempDir() { return Dir(); }

std::string WriteTempFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = TempDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (size > 0) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closed before the check, so that a failure while flushing counts too.
  out.close();
  Check(static_cast<bool>(out), "cannot write the input's temp file", path);
  return path;
}

void Check(bool condition, const char* what, const std::string& detail) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

std::string Input::Until(char separator) {
  std::string text;
  while (pos_ < size_ && static_cast<char>(data_[pos_]) != separator) text.push_back(static_cast<char>(data_[pos_++]));
  // Steps over the separator: from "ab;c" this gives "ab", and the next read starts at "c".
  if (pos_ < size_) ++pos_;
  return text;
}

std::string Input::Rest() {
  std::string text(reinterpret_cast<const char*>(data_) + std::min(pos_, size_), size_ - std::min(pos_, size_));
  pos_ = size_;
  return text;
}

}  // namespace tsyfuzz
