// Exit statuses of tsyfx and the error that carries one up to main.
#pragma once

#include <stdexcept>
#include <string>

namespace tsyfx {

enum class ExitStatus : int {
  kOk = 0,
  kNothingFound = 1,  // kept free for searches that find nothing, as grep does
  kUsage = 2,         // bad command line, unknown command, preset or field, bad value
  kFile = 3,          // unreadable, unsupported or unwritable file
  kFailed = 4,        // the module reported a failure
  kCancelled = 5,     // the user cancelled; nothing was written
};

class Error : public std::runtime_error {
 public:
  Error(ExitStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

}  // namespace tsyfx
