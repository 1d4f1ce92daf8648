// Saving a sound when the file cannot grow: every format reports the
// system's reason (here the file size limit, as a full disk would be), the
// target keeps what it held and no temporary file is left.
#include "app/core/sound_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "app/core/error.h"
#include "host/document.h"
#include "host/files.h"
#include "tests/support/module_support.h"

namespace {

namespace fs = std::filesystem;

// Largest file, in bytes, while the save runs: room for the headers and
// the first chunk of Vorbis pages, not for the four seconds of sound. (A
// limit that already stops the first Vorbis write leaves libvorbis' state
// unfreed inside libsndfile, which the leak checker reports; the failure
// and its message are the same.)
constexpr rlim_t kFileLimit = 131072;

// Sets RLIMIT_FSIZE for its lifetime, with SIGXFSZ ignored so that a write
// past the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = std::min(bytes, saved_.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(SaveSoundFileTest, AFileThatCannotGrowIsReportedAlikeInEveryFormat) {
  tsytest::TempDir temp;
  const std::string& dir = temp.path();
  // Noise, so that no codec packs it into the limit.
  std::vector<int16_t> samples(2 * 176400);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-20000, 20000);
  for (int16_t& s : samples) s = static_cast<int16_t>(value(random));
  auto document = tsytest::MakeDocument(samples, 2);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(tsytest::ReadAll(*document), samples);  // the temp file holds it all before the limit

  for (const char* extension : {"wav", "flac", "ogg", "aiff", "au", "caf", "w64", "rf64"}) {
    SCOPED_TRACE(extension);
    const std::string path = dir + "/out." + extension;
    { std::ofstream(path) << "old"; }
    const auto output = tsyfx::OutputFormatForPath(path);
    ASSERT_TRUE(output.has_value());
    std::string message;
    int status = 0;
    {
      FileSizeLimit limit(kFileLimit);
      try {
        tsyfx::SaveSoundFile(*document, nullptr, path, *output);
      } catch (const tsyfx::Error& e) {
        message = e.what();
        status = static_cast<int>(e.status());
      }
    }
    EXPECT_EQ(status, static_cast<int>(tsyfx::ExitStatus::kFile));
    EXPECT_EQ(message, path + ": cannot write: " + tsyhost::FileErrorText(EFBIG));
    std::ifstream in(path);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "old");
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().filename().string().find(".tsy-"), std::string::npos) << entry.path();
    }
  }
}

}  // namespace
