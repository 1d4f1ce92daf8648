// The user preset store "tsycfx": a text file with one section per effect,
//
//   [Amplitude Modulation]
//   My tremolo=30 -600 -200 0 103
//
// the values written with the command's format string. The file is
// rewritten whole through a temporary file and a rename, so a failed write
// leaves the old store in place. Lines the store does not understand
// (comments) are kept.
#include "host/ui/preset_store.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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
  std::ifstream in(path);
  if (!in) {
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return true;  // no store yet
    if (error != nullptr) *error = "cannot read the preset store '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string section;
  std::string raw;
  while (std::getline(in, raw)) {
    StoreLine line;
    line.raw = raw;
    const std::string text = Trim(raw);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      line.kind = StoreLine::Kind::Section;
      section = text.substr(1, text.size() - 2);
    } else if (!text.empty() && text[0] != ';' && text[0] != '#' && text.find('=') != std::string::npos &&
               !section.empty()) {
      line.kind = StoreLine::Kind::Entry;
      const size_t eq = text.find('=');
      line.key = Trim(text.substr(0, eq));
      line.value = Trim(text.substr(eq + 1));
    }
    line.section = section;
    lines->push_back(std::move(line));
  }
  if (in.bad()) {
    if (error != nullptr) *error = "cannot read the preset store '" + path + "'";
    return false;
  }
  return true;
}

bool MakeDirectories(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteStore(const std::vector<StoreLine>& lines, std::string* error) {
  const std::string path = PresetStorePath();
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "cannot write the preset store '" + path + "': " + why;
    return false;
  };
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && !MakeDirectories(path.substr(0, slash))) return fail(std::strerror(errno));
  std::string text;
  for (const StoreLine& line : lines) {
    text += line.raw;
    text += '\n';
  }
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return fail(std::strerror(errno));
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      const std::string why = std::strerror(errno);
      close(fd);
      unlink(temp.c_str());
      return fail(why);
    }
    written += static_cast<size_t>(n);
  }
  if (fchmod(fd, 0644) != 0 || fsync(fd) != 0 || close(fd) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temp.c_str());
    return fail(why);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temp.c_str());
    return fail(why);
  }
  return true;
}

bool ValidEffectName(const std::string& name, std::string* error) {
  if (name.empty() || name.find_first_of("[]\r\n") != std::string::npos || Trim(name) != name) {
    if (error != nullptr) *error = "the effect name '" + name + "' cannot be kept in the preset store";
    return false;
  }
  return true;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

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
    char number[32];
    const uint32_t word = words[used++];
    switch (item.kind) {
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
    *out += pending;
    pending.clear();
    *out += number;
  }
  return true;
}

bool ParsePresetValues(const std::string& format, const std::string& text, size_t words, std::vector<uint32_t>* out,
                       std::string* error) {
  std::vector<FormatItem> items;
  if (!ParseFormat(format, &items, error)) return false;
  out->clear();
  auto bad = [&] {
    if (error != nullptr) *error = "the values '" + text + "' do not match the format '" + format + "'";
    return false;
  };
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  size_t conversions = 0;
  for (const FormatItem& item : items) {
    if (item.conversion) ++conversions;
  }
  const size_t wanted = std::min(conversions, words);
  for (const FormatItem& item : items) {
    if (out->size() >= wanted) break;
    if (!item.conversion) {
      for (char c : item.literal) {
        if (IsSpace(c)) {
          skipSpace();
        } else if (at < text.size() && text[at] == c) {
          ++at;
        } else {
          return bad();
        }
      }
      continue;
    }
    skipSpace();
    const char* start = text.c_str() + at;
    char* end = nullptr;
    errno = 0;
    uint32_t value = 0;
    if (item.kind == ConversionKind::Signed) {
      const long long v = std::strtoll(start, &end, 10);
      if (end == start || errno != 0 || v < INT32_MIN || v > INT32_MAX) return bad();
      value = static_cast<uint32_t>(static_cast<int32_t>(v));
    } else {
      if (*start == '-') return bad();
      const unsigned long long v = std::strtoull(start, &end, item.kind == ConversionKind::Hex ? 16 : 10);
      if (end == start || errno != 0 || v > UINT32_MAX) return bad();
      value = static_cast<uint32_t>(v);
    }
    at += static_cast<size_t>(end - start);
    out->push_back(value);
  }
  skipSpace();
  if (out->size() != wanted) return bad();
  // Values beyond the block are not read; anything else must not be there.
  if (wanted == conversions && at != text.size()) return bad();
  return true;
}

bool ValidPresetName(const std::string& name, std::string* error) {
  if (name.empty()) {
    if (error != nullptr) *error = "a preset needs a name";
    return false;
  }
  if (name.find_first_of("=[]\r\n") != std::string::npos) {
    if (error != nullptr) *error = "the preset name '" + name + "' may not contain '=', '[', ']' or line breaks";
    return false;
  }
  if (Trim(name) != name) {
    if (error != nullptr) *error = "the preset name '" + name + "' may not start or end with white space";
    return false;
  }
  return true;
}

void SetPresetStorePath(const std::string& path) { storePath = path; }

std::string PresetStorePath() {
  if (!storePath.empty()) return storePath;
  if (const char* env = std::getenv("TSY_PRESETS"); env != nullptr && *env != '\0') return env;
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
      if (SameName(line.key, presetName)) {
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

std::vector<std::string> ListUserPresets(const std::string& effectName) {
  std::vector<StoreLine> lines;
  std::vector<std::string> names;
  if (!ReadStore(&lines, nullptr)) return names;
  for (const StoreLine& line : lines) {
    if (line.kind == StoreLine::Kind::Entry && line.section == effectName) names.push_back(line.key);
  }
  return names;
}

bool LoadUserPreset(const std::string& effectName, const std::string& presetName, const std::string& format,
                    size_t words, std::vector<uint32_t>* block, std::string* error) {
  std::vector<StoreLine> lines;
  if (!ReadStore(&lines, error)) return false;
  for (const StoreLine& line : lines) {
    if (line.kind != StoreLine::Kind::Entry || line.section != effectName || !SameName(line.key, presetName)) continue;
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
  std::vector<StoreLine> lines;
  if (!ReadStore(&lines, error)) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const StoreLine& line = lines[i];
    if (line.kind == StoreLine::Kind::Entry && line.section == effectName && SameName(line.key, presetName)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      return WriteStore(lines, error);
    }
  }
  if (error != nullptr) *error = "no user preset '" + presetName + "' for " + effectName;
  return false;
}

}  // namespace tsyhost
