/*
 * Turns a dialog's controls, the record behind it and the sound's cursor into text. One path
 * rebuilds a table from the screen positions of the static controls, because the dialog itself has
 * no notion of rows or columns. The other copies the record into words, has DescribeBlock split
 * them into named fields and passes these to GroupedJson, with a callback that decides which
 * members a field yields. The two JSON functions differ only in that callback. Nothing is kept
 * between calls, but the dialog window and the record must still exist during the call, since both
 * are read directly.
 */
#include "app/core/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "app/core/effect_run.h"
#include "frame/host/tsykrn32.h"

namespace tsyfx {
namespace {

struct Cell {
  RECT rect;
  std::string text;
};

// Rows are cells whose tops lie within half a text line of each other.
constexpr LONG kRowTolerance = 8;

}  // namespace

// Only the quote and the backslash get an escape, so a"b becomes "a\"b". The test for control
// characters goes through unsigned char, because with a signed char the bytes from 0x80 up would
// be negative and turn into spaces. Those bytes are copied as they are.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string DialogText(HWND dialog) {
  std::vector<Cell> cells;
  for (HWND child : tsyhost::ChildWindows(dialog)) {
    const std::string kind = tsyhost::WindowClassName(child);
    if (kind != "Static" && kind != "static" && kind != "TsStatic") continue;
    char text[512];
    // The text is cut to fit the buffer, at most 511 bytes and the terminating zero.
    GetWindowText(child, text, sizeof(text));
    if (text[0] == '\0') continue;
    Cell cell;
    GetWindowRect(child, &cell.rect);
    cell.text = text;
    std::replace(cell.text.begin(), cell.text.end(), '\n', ' ');
    cells.push_back(std::move(cell));
  }
  // The sort is stable, so cells with equal tops stay in the order ChildWindows gave them. From
  // here on cells must not grow, as the rows keep pointers into it.
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.rect.top < b.rect.top; });
  std::vector<std::vector<const Cell*>> rows;
  for (const Cell& cell : cells) {
    // The distance is measured from the row's first cell, not from the previous one, so small
    // steps can't add up. Tops 10, 17 and 19 give two rows: 17 is 7 below 10 and joins, 19 is 9
    // below and starts a new row.
    if (rows.empty() || cell.rect.top - rows.back().front()->rect.top > kRowTolerance) rows.emplace_back();
    rows.back().push_back(&cell);
  }
  // Columns start where the widest row's cells start; each cell goes to the
  // column whose left edge is nearest to its own.
  std::vector<LONG> columns;
  for (const auto& row : rows) {
    // Among rows of equal width the topmost one sets the columns.
    if (row.size() <= columns.size()) continue;
    columns.clear();
    for (const Cell* cell : row) columns.push_back(cell->rect.left);
    std::sort(columns.begin(), columns.end());
  }
  std::vector<std::vector<std::string>> table;
  std::vector<size_t> widths(columns.size(), 0);
  for (auto& row : rows) {
    std::vector<std::string> line(columns.size());
    for (const Cell* cell : row) {
      size_t best = 0;
      for (size_t c = 1; c < columns.size(); ++c) {
        // On a tie the left column wins. With columns at 10, 80 and 150, a cell at 60 goes to the
        // second, 20 away. Cells that land in the same column are joined by a space.
        if (std::abs(columns[c] - cell->rect.left) < std::abs(columns[best] - cell->rect.left)) best = c;
      }
      if (!line[best].empty()) line[best] += ' ';
      line[best] += cell->text;
    }
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
    table.push_back(std::move(line));
  }
  std::string out;
  for (const auto& line : table) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      text += line[c];
      // The subtraction can't wrap, since the width is the largest size in the column, this line's
      // included. A 4-byte text in a column 9 wide gets 9 - 4 + 2 = 7 spaces. Sizes are bytes, not
      // characters.
      if (c + 1 < line.size()) text.append(widths[c] - line[c].size() + 2, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// The record's words, when the module describes the record of the dialog.
bool RecordWords(const tsyhost::ModalDialogInfo& dialog, const rsrc::FieldTable** table, std::vector<uint32_t>* words) {
  *table = tsyhost::FindFieldTable(dialog.instance, dialog.templateId);
  // The dialog's parameter is used as the address of the record, so zero means there is nothing to
  // copy. Callers answer false with an empty string.
  if (*table == nullptr || dialog.param == 0) return false;
  words->assign((LayoutOf(**table).size + 3) / 4, 0);
  std::memcpy(words->data(), reinterpret_cast<const void*>(dialog.param), words->size() * 4);
  return true;
}

// Fields "left.maximum" grouped under "left", in the table's order, as a
// JSON object; member(field) answers the members a field adds.
template <typename MembersOf>
std::string GroupedJson(const std::vector<FieldValue>& fields, MembersOf membersOf) {
  std::vector<std::pair<std::string, Members>> groups;
  for (const FieldValue& field : fields) {
    const size_t dot = field.name.find('.');
    const std::string group = dot == std::string::npos ? std::string() : field.name.substr(0, dot);
    const std::string name = dot == std::string::npos ? field.name : field.name.substr(dot + 1);
    // Only the latest group is compared, so the fields of a group must stand together in the
    // table. A prefix that returned after another one would open a second object with the same
    // key.
    if (groups.empty() || groups.back().first != group) groups.push_back({group, {}});
    for (auto& member : membersOf(name, field)) groups.back().second.push_back(std::move(member));
  }
  std::string out = "{";
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto& [group, members] = groups[g];
    std::string text;
    for (size_t i = 0; i < members.size(); ++i) {
      // The value is pasted without quoting or escaping, so the callback has to supply finished
      // JSON text.
      text += (i ? ", " : "") + JsonString(members[i].first) + ": " + members[i].second;
    }
    if (g) out += ", ";
    out += group.empty() ? text : JsonString(group) + ": {" + text + "}";
  }
  return out + "}";
}

std::string Number(double value, int decimals) {
  // JSON has no infinity or NaN. Silence arrives here as minus infinity, from the logarithm of
  // zero, and so becomes null.
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

constexpr double kFullScale = 32768.0;

}  // namespace

std::string DialogRecordJson(const tsyhost::ModalDialogInfo& dialog) {
  const rsrc::FieldTable* table = nullptr;
  std::vector<uint32_t> words;
  if (!RecordWords(dialog, &table, &words)) return {};
  return GroupedJson(DescribeBlock(dialog.instance, dialog.templateId, words),
                     [](const std::string& name, const FieldValue& field) {
                       return Members{{name, field.value}};
                     });
}

std::string DialogRecordUnitsJson(const tsyhost::ModalDialogInfo& dialog, uint32_t rate) {
  const rsrc::FieldTable* table = nullptr;
  std::vector<uint32_t> words;
  if (!RecordWords(dialog, &table, &words)) return {};
  auto row = [table](const std::string& name) -> const rsrc::FieldInfo* {
    for (uint32_t i = 0; i < table->fieldCount; ++i) {
      // The lookup needs the full name with its group prefix, which is why the caller passes
      // field.name and not the shortened name.
      if (table->fields[i].name != nullptr && name == table->fields[i].name) return &table->fields[i];
    }
    return nullptr;
  };
  return GroupedJson(DescribeBlock(dialog.instance, dialog.templateId, words), [&](const std::string& name,
                                                                                   const FieldValue& field) {
    Members members;
    const double value = std::strtod(field.value.c_str(), nullptr);
    const rsrc::FieldInfo* info = row(field.name);
    // The sign is dropped for the level but kept in the percentage: -16384 gives -6.02 and -50.00.
    if (field.unit == "sample" && std::fabs(value) <= kFullScale) {
      // Levels of full scale, as the report shows them.
      members.emplace_back(name + "Dbfs", Number(20 * std::log10(std::fabs(value) / kFullScale), 2));
      members.emplace_back(name + "Percent", Number(100 * value / kFullScale, 2));
    } else if (field.unit == "full scale") {
      members.emplace_back(name + "Dbfs", Number(20 * std::log10(value), 2));
      members.emplace_back(name + "Percent", Number(100 * value, 2));
    } else if (field.unit == "frame" && rate > 0) {
      members.emplace_back(name + "Seconds", Number(value / rate, 6));
    } else if (info != nullptr && info->quantity == rsrc::Quantity::Frequency) {
      // The exponent scales the stored number to Hz and also sets the decimals: 4405 with exponent
      // -1 prints as 440.5. A positive exponent prints none.
      members.emplace_back(name + "Hz", Number(value * std::pow(10.0, info->exponent), std::max(0, -info->exponent)));
    }
    return members;
  });
}

// The frame number comes straight from the record, while TsFormatStatusStringEx formats the time.
// Its leading spaces are skipped so that the time follows the parenthesis directly.
std::string CursorText(SoundData* sound) {
  char time[128];
  TsFormatStatusStringEx(sound, time, sound->cursorPos, -1, 0, 0);
  const char* start = time;
  while (*start == ' ') ++start;
  return "cursor " + std::to_string(sound->cursorPos) + " (" + start + ")";
}

}  // namespace tsyfx
