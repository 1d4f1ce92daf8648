// The user preset store "tsycfx": a text file with one section per effect,
//
//   [Amplitude Modulation]
//   My tremolo=30 -600 -200 0 103
//
// the values written with the command's format string, one space between
// the numbers of conversions that the format puts side by side. The file
// is rewritten whole through a temporary file and a rename (host/files.h),
// so a failed write leaves the old store in place, under a lock that makes
// concurrent saves wait for each other. Lines the store does not
// understand (comments) are kept.
#include "host/ui/preset_store.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "host/files.h"
#include "host/session.h"

namespace tsyhost {

namespace {

std::string storePath;  // empty: the default place

enum class ConversionKind { Signed, Unsigned, Hex };

struct FormatItem {
  bool conversion = false;
  ConversionKind kind = ConversionKind::Signed;
  std::string literal;
};

bool ParseFormat(const std::string& format, std::vector<FormatItem>* items, std::string* error) {
  items->clear();
  std::string literal;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      literal.push_back(format[i]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      literal.push_back('%');
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0123456789", format[j]) != nullptr) ++j;
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;
    if (j >= format.size()) {
      if (error != nullptr) *error = "the preset format '" + format + "' ends inside a conversion";
      return false;
    }
    FormatItem item;
    item.conversion = true;
    switch (format[j]) {
      case 'd':
      case 'i':
        item.kind = ConversionKind::Signed;
        break;
      case 'u':
        item.kind = ConversionKind::Unsigned;
        break;
      case 'x':
      case 'X':
        item.kind = ConversionKind::Hex;
        break;
      default:
        if (error != nullptr) *error = "the preset format '" + format + "' has an unsupported conversion";
        return false;
    }
    if (!literal.empty()) items->push_back({false, ConversionKind::Signed, std::exchange(literal, {})});
    items->push_back(item);
    i = j;
  }
  if (!literal.empty()) items->push_back({false, ConversionKind::Signed, literal});
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && (IsSpace(text[a]) || text[a] == '\r')) ++a;
  while (b > a && (IsSpace(text[b - 1]) || text[b - 1] == '\r')) --b;
  return text.substr(a, b - a);
}

// A line the store keeps but does not read (its text trimmed).
bool IsComment(const std::string& text) { return !text.empty() && (text[0] == ';' || text[0] == '#'); }

// Conversions that follow one another with no text between them, as in
// "%d%d": the values are written with one space between them.
constexpr char kRunTogetherSeparator = ' ';

// The store as lines; entries know their section.
struct StoreLine {
  enum class Kind { Other, Section, Entry } kind = Kind::Other;
  std::string section;  // the section the line belongs to
  std::string key;
  std::string value;
  std::string raw;
};

bool ReadStore(std::vector<StoreLine>* lines, std::string* error) {
  lines->clear();
  const std::string path = PresetStorePath();
  std::string text, why;
  bool missing = false;
  if (!ReadRegularFile(path, &text, &why, &missing)) {
    if (missing) return true;  // no store yet
    if (error != nullptr) *error = "cannot read the preset store '" + path + "': " + why;
    return false;
  }
  // A text store holds no NUL bytes; one would hide what follows it from a
  // reader that stops there.
  if (text.find('\0') != std::string::npos) {
    if (error != nullptr) *error = "the preset store '" + path + "' is damaged: it holds NUL bytes";
    return false;
  }
  std::string section;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    StoreLine line;
    line.raw = text.substr(at, end - at);
    at = end + 1;
    const std::string trimmed = Trim(line.raw);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      line.kind = StoreLine::Kind::Section;
      section = trimmed.substr(1, trimmed.size() - 2);
    } else if (!IsComment(trimmed) && trimmed.find('=') != std::string::npos && !section.empty()) {
      line.kind = StoreLine::Kind::Entry;
      const size_t eq = trimmed.find('=');
      line.key = Trim(trimmed.substr(0, eq));
      line.value = Trim(trimmed.substr(eq + 1));
    }
    line.section = section;
    lines->push_back(std::move(line));
  }
  return true;
}

bool MakeDirectories(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = LastPathSeparator(dir);
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

// The store's file as written: the store path with its links resolved, its
// directory made when missing.
bool PrepareStoreTarget(std::string* target, std::string* error) {
  const std::string path = PresetStorePath();
  std::string why;
  // Refused before anything (the lock file, a directory) is made beside it.
  if (!CheckWriteTarget(path, target, &why)) {
    if (error != nullptr) *error = "cannot write the preset store '" + path + "': " + why;
    return false;
  }
  const size_t slash = LastPathSeparator(*target);
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(target->substr(0, slash))) {
    if (error != nullptr) *error = "cannot write the preset store '" + path + "': " + FileErrorText(errno);
    return false;
  }
  return true;
}

bool WriteStore(const std::vector<StoreLine>& lines, std::string* error) {
  const std::string path = PresetStorePath();
  std::string text;
  for (const StoreLine& line : lines) {
    text += line.raw;
    text += '\n';
  }
  AtomicWrite file;
  std::string why;
  if (!file.Begin(path, &why) || !file.Write(text.data(), text.size(), &why) || !file.Commit(&why)) {
    if (error != nullptr) *error = "cannot write the preset store '" + path + "': " + why;
    return false;
  }
  return true;
}

// Holds the store's lock file, "<store>.lock" beside the file the store's
// path leads to, across a read, change and rewrite of the store, so that
// saves of several processes at once follow one another instead of
// overwriting each other's result. The store itself is replaced by rename
// and cannot carry the lock. Readers need none: they see the old or the
// new file whole.
class StoreLock {
 public:
  ~StoreLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  bool Acquire(std::string* error) {
    std::string target;
    if (!PrepareStoreTarget(&target, error)) return false;
    const std::string lockPath = target + ".lock";
    auto fail = [&](const std::string& why) {
      if (error != nullptr) *error = "cannot lock the preset store with '" + lockPath + "': " + why;
      return false;
    };
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd_ < 0) return fail(FileErrorText(errno));
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return fail("it is not a regular file");
    // Another save holds the lock for a moment only; one that does not let
    // go is not waited for without end.
    for (int waited = 0;; waited += kLockPollMs) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return fail(FileErrorText(errno));
      if (waited >= kLockWaitMs) return fail("another program holds it");
      usleep(kLockPollMs * 1000);
    }
  }

 private:
  static constexpr int kLockPollMs = 10;
  static constexpr int kLockWaitMs = 10000;
  int fd_ = -1;
};

std::string NumberText(ConversionKind kind, uint32_t word) {
  char number[32];
  switch (kind) {
    case ConversionKind::Signed:
      std::snprintf(number, sizeof(number), "%d", static_cast<int32_t>(word));
      break;
    case ConversionKind::Unsigned:
      std::snprintf(number, sizeof(number), "%u", word);
      break;
    case ConversionKind::Hex:
      std::snprintf(number, sizeof(number), "%x", word);
      break;
  }
  return number;
}

size_t CountConversions(const std::vector<FormatItem>& items) {
  return static_cast<size_t>(
      std::count_if(items.begin(), items.end(), [](const FormatItem& item) { return item.conversion; }));
}

bool HasRunTogether(const std::vector<FormatItem>& items) {
  for (size_t i = 1; i < items.size(); ++i) {
    if (items[i].conversion && items[i - 1].conversion) return true;
  }
  return false;
}

// Matches a literal of the format at text[*at]: a space matches any run of
// white space (none too), anything else itself.
bool MatchLiteral(const std::string& literal, const std::string& text, size_t* at) {
  for (char c : literal) {
    if (IsSpace(c)) {
      while (*at < text.size() && IsSpace(text[*at])) ++*at;
    } else if (*at < text.size() && text[*at] == c) {
      ++*at;
    } else {
      return false;
    }
  }
  return true;
}

// The values as this store writes them: every number stands apart, by the
// format's own text or by white space. Reads min(conversions, words)
// values; text after them is read only when the format ends there.
bool ReadSeparated(const std::vector<FormatItem>& items, const std::string& text, size_t words,
                   std::vector<uint32_t>* out) {
  const size_t conversions = CountConversions(items);
  const size_t wanted = std::min(conversions, words);
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  for (const FormatItem& item : items) {
    if (out->size() >= wanted) break;
    if (!item.conversion) {
      if (!MatchLiteral(item.literal, text, &at)) return false;
      continue;
    }
    skipSpace();
    const char* start = text.c_str() + at;
    char* end = nullptr;
    errno = 0;
    uint32_t value = 0;
    if (item.kind == ConversionKind::Signed) {
      const long long v = std::strtoll(start, &end, 10);
      if (end == start || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
      value = static_cast<uint32_t>(static_cast<int32_t>(v));
    } else {
      if (*start == '-') return false;
      const unsigned long long v = std::strtoull(start, &end, item.kind == ConversionKind::Hex ? 16 : 10);
      if (end == start || errno != 0 || v > UINT32_MAX) return false;
      value = static_cast<uint32_t>(v);
    }
    at += static_cast<size_t>(end - start);
    out->push_back(value);
  }
  skipSpace();
  if (out->size() != wanted) return false;
  // Values beyond the block are not read; anything else must not be there.
  return wanted < conversions || at == text.size();
}

// The lengths of the numbers a conversion could have written at text[at]:
// printf's own digits, without a sign for unsigned and hexadecimal values,
// without leading zeros, within 32 bits. Each length comes with its value.
std::vector<std::pair<size_t, uint32_t>> NumberCandidates(ConversionKind kind, const std::string& text, size_t at) {
  std::vector<std::pair<size_t, uint32_t>> found;
  const int base = kind == ConversionKind::Hex ? 16 : 10;
  const bool negative = kind == ConversionKind::Signed && at < text.size() && text[at] == '-';
  const size_t first = at + (negative ? 1 : 0);
  int64_t value = 0;
  for (size_t end = first; end < text.size(); ++end) {
    const char c = text[end];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (end > first && text[first] == '0') break;  // a leading zero
    value = value * base + digit;
    const bool fits = kind == ConversionKind::Signed ? (negative ? -value >= INT32_MIN : value <= INT32_MAX)
                                                     : value <= int64_t{UINT32_MAX};
    if (!fits) break;
    if (negative && value == 0) break;  // printf never writes "-0"
    found.emplace_back(end + 1 - at, static_cast<uint32_t>(negative ? -value : value));
  }
  return found;
}

// The values as an older version wrote them, one number straight after the
// other where the format has no text between its conversions. Counts the
// ways the whole text reads as exactly min(conversions, words) numbers
// (up to 2: more than one is ambiguous) and answers the values of the one
// way when there is just one.
int ReadRunTogether(const std::vector<FormatItem>& items, const std::string& text, size_t words,
                    std::vector<uint32_t>* out) {
  const size_t wanted = std::min(CountConversions(items), words);
  // memo[item][at]: readings of the rest of the text from there (-1 unknown).
  std::vector<std::vector<int>> memo(items.size() + 1, std::vector<int>(text.size() + 1, -1));
  std::function<int(size_t, size_t, size_t)> count = [&](size_t item, size_t at, size_t values) -> int {
    if (values == wanted || item == items.size()) return values == wanted && at == text.size() ? 1 : 0;
    int& known = memo[item][at];
    if (known >= 0) return known;
    int total = 0;
    if (!items[item].conversion) {
      // The older writer put the format's text in as it is.
      const std::string& literal = items[item].literal;
      if (text.compare(at, literal.size(), literal) == 0) total = count(item + 1, at + literal.size(), values);
    } else {
      for (const auto& [length, value] : NumberCandidates(items[item].kind, text, at)) {
        total = std::min(2, total + count(item + 1, at + length, values + 1));
        if (total == 2) break;
      }
    }
    return known = total;
  };
  // memo is keyed by (item, at); the number of values read so far follows
  // from the item, so it needs no key of its own.
  const int readings = count(0, 0, 0);
  if (readings != 1) return readings;
  // Walk the one reading and collect its values.
  out->clear();
  size_t at = 0;
  for (size_t item = 0; item < items.size() && out->size() < wanted; ++item) {
    if (!items[item].conversion) {
      at += items[item].literal.size();
      continue;
    }
    for (const auto& [length, value] : NumberCandidates(items[item].kind, text, at)) {
      if (count(item + 1, at + length, out->size() + 1) == 1) {
        out->push_back(value);
        at += length;
        break;
      }
    }
  }
  return 1;
}

bool ValidEffectName(const std::string& name, std::string* error) {
  if (name.empty() || name.find_first_of("[]\r\n") != std::string::npos || Trim(name) != name) {
    if (error != nullptr) *error = "the effect name '" + name + "' cannot be kept in the preset store";
    return false;
  }
  return true;
}

}  // namespace

bool FormatPresetValues(const std::string& format, const uint32_t* words, size_t count, std::string* out,
                        std::string* error) {
  std::vector<FormatItem> items;
  if (!ParseFormat(format, &items, error)) return false;
  out->clear();
  std::string pending;
  size_t used = 0;
  for (const FormatItem& item : items) {
    if (!item.conversion) {
      pending += item.literal;
      continue;
    }
    if (used >= count) break;
    // Numbers of conversions with nothing between them would run together
    // and could not be told apart when read.
    if (used > 0 && pending.empty()) pending = kRunTogetherSeparator;
    *out += pending;
    pending.clear();
    *out += NumberText(item.kind, words[used++]);
  }
  return true;
}

bool ParsePresetValues(const std::string& format, const std::string& text, size_t words, std::vector<uint32_t>* out,
                       std::string* error) {
  std::vector<FormatItem> items;
  if (!ParseFormat(format, &items, error)) return false;
  out->clear();
  if (ReadSeparated(items, text, words, out)) return true;
  // A store written before values of run-together conversions were kept
  // apart: read it when only one reading fits, never by a guess.
  const int readings = HasRunTogether(items) ? ReadRunTogether(items, text, words, out) : 0;
  if (readings == 1) return true;
  out->clear();
  if (error != nullptr) {
    *error = readings > 1 ? "the values '" + text + "' of the format '" + format +
                                "' run together, as an older version wrote them, and can be read in more than "
                                "one way (damaged or ambiguous; save the preset again)"
                          : "the values '" + text + "' do not match the format '" + format + "'";
  }
  return false;
}

bool ValidPresetName(const std::string& name, std::string* error) {
  if (name.empty()) {
    if (error != nullptr) *error = "a preset needs a name";
    return false;
  }
  if (name.find_first_of(std::string("=[]\r\n\0", 6)) != std::string::npos) {
    if (error != nullptr) *error = "the preset name '" + name + "' may not contain '=', '[', ']' or line breaks";
    return false;
  }
  if (Trim(name) != name) {
    if (error != nullptr) *error = "the preset name '" + name + "' may not start or end with white space";
    return false;
  }
  // The store would keep such a line as a comment, never as a preset.
  if (IsComment(name)) {
    if (error != nullptr) *error = "the preset name '" + name + "' may not start with ';' or '#'";
    return false;
  }
  // A number names a built-in preset by its index.
  if (name.find_first_not_of("0123456789") == std::string::npos) {
    if (error != nullptr) *error = "the preset name '" + name + "' is a number, which names a built-in preset";
    return false;
  }
  return true;
}

bool SamePresetName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool UserPresetNameFree(const std::string& name, const std::vector<std::string>& builtins, std::string* error) {
  for (const std::string& builtin : builtins) {
    if (!builtin.empty() && SamePresetName(builtin, name)) {
      if (error != nullptr) *error = "'" + name + "' is the name of a built-in preset";
      return false;
    }
  }
  return true;
}

void SetPresetStorePath(const std::string& path) { storePath = path; }

std::string PresetStorePath() {
  if (!storePath.empty()) return storePath;
  if (const char* env = std::getenv("TSY_PRESETS"); env != nullptr && *env != '\0') return env;
#ifdef _WIN32
  // The user's roaming application data, where Windows programs keep theirs.
  if (const char* appData = std::getenv("APPDATA"); appData != nullptr && *appData != '\0') {
    return std::string(appData) + "\\tessaly\\tsycfx.presets";
  }
#endif
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::string(xdg) + "/tessaly/tsycfx.presets";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/tessaly/tsycfx.presets";
  }
  return "tsycfx.presets";
}

bool SaveUserPreset(const std::string& effectName, const std::string& presetName, const std::string& format,
                    const std::vector<uint32_t>& block, std::string* error) {
  if (!ValidEffectName(effectName, error) || !ValidPresetName(presetName, error)) return false;
  std::string values;
  if (!FormatPresetValues(format, block.data(), block.size(), &values, error)) return false;
  StoreLock lock;
  if (!lock.Acquire(error)) return false;
  std::vector<StoreLine> lines;
  if (!ReadStore(&lines, error)) return false;
  StoreLine entry;
  entry.kind = StoreLine::Kind::Entry;
  entry.section = effectName;
  entry.key = presetName;
  entry.value = values;
  entry.raw = presetName + "=" + values;
  // Replace a preset of the same name; else add it after the section's
  // last entry, or in a new section at the end.
  size_t insertAt = lines.size();
  bool haveSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    StoreLine& line = lines[i];
    if (line.section != effectName) continue;
    if (line.kind == StoreLine::Kind::Section) {
      haveSection = true;
      insertAt = i + 1;
    } else if (line.kind == StoreLine::Kind::Entry) {
      if (SamePresetName(line.key, presetName)) {
        line = entry;
        return WriteStore(lines, error);
      }
      insertAt = i + 1;
    }
  }
  if (!haveSection) {
    StoreLine header;
    header.kind = StoreLine::Kind::Section;
    header.section = effectName;
    header.raw = "[" + effectName + "]";
    if (!lines.empty() && !Trim(lines.back().raw).empty()) lines.push_back(StoreLine{});
    lines.push_back(header);
    insertAt = lines.size();
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  return WriteStore(lines, error);
}

bool ListUserPresets(const std::string& effectName, std::vector<std::string>* names, std::string* error) {
  names->clear();
  std::vector<StoreLine> lines;
  if (!ReadStore(&lines, error)) return false;
  for (const StoreLine& line : lines) {
    if (line.kind == StoreLine::Kind::Entry && line.section == effectName) names->push_back(line.key);
  }
  return true;
}

std::vector<std::string> ListUserPresets(const std::string& effectName) {
  std::vector<std::string> names;
  if (!ListUserPresets(effectName, &names, nullptr)) names.clear();
  return names;
}

bool LoadUserPreset(const std::string& effectName, const std::string& presetName, const std::string& format,
                    size_t words, std::vector<uint32_t>* block, std::string* error) {
  std::vector<StoreLine> lines;
  if (!ReadStore(&lines, error)) return false;
  for (const StoreLine& line : lines) {
    if (line.kind != StoreLine::Kind::Entry || line.section != effectName || !SamePresetName(line.key, presetName))
      continue;
    std::string why;
    if (!ParsePresetValues(format, line.value, words, block, &why)) {
      if (error != nullptr) *error = "the user preset '" + line.key + "' is damaged: " + why;
      return false;
    }
    return true;
  }
  if (error != nullptr) *error = "no user preset '" + presetName + "' for " + effectName;
  return false;
}

bool DeleteUserPreset(const std::string& effectName, const std::string& presetName, std::string* error) {
  StoreLock lock;
  if (!lock.Acquire(error)) return false;
  std::vector<StoreLine> lines;
  if (!ReadStore(&lines, error)) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const StoreLine& line = lines[i];
    if (line.kind == StoreLine::Kind::Entry && line.section == effectName && SamePresetName(line.key, presetName)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      return WriteStore(lines, error);
    }
  }
  if (error != nullptr) *error = "no user preset '" + presetName + "' for " + effectName;
  return false;
}

}  // namespace tsyhost
