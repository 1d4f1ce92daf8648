// The user preset store on Windows: not there yet (the store's file rules,
// host/kernel/files.cpp, are POSIX-only). It lists no presets, and saving,
// loading or deleting one fails with a file error that says so.
#include <string>
#include <vector>

#include "host/session.h"

namespace tsyhost {

namespace {

bool NoStore(std::string* error) {
  if (error != nullptr) *error = "the user preset store is not available on Windows";
  return false;
}

}  // namespace

void SetPresetStorePath(const std::string&) {}

std::string PresetStorePath() { return {}; }

bool SaveUserPreset(const std::string&, const std::string&, const std::string&, const std::vector<uint32_t>&,
                    std::string* error) {
  return NoStore(error);
}

std::vector<std::string> ListUserPresets(const std::string&) { return {}; }

bool ListUserPresets(const std::string&, std::vector<std::string>* names, std::string*) {
  names->clear();
  return true;
}

bool LoadUserPreset(const std::string&, const std::string&, const std::string&, size_t, std::vector<uint32_t>*,
                    std::string* error) {
  return NoStore(error);
}

bool DeleteUserPreset(const std::string&, const std::string&, std::string* error) { return NoStore(error); }

}  // namespace tsyhost
