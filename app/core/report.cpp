#include "app/core/report.h"

#include <algorithm>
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

// Bytes of a record laid out from its field table with natural alignment.
size_t RecordSize(const rsrc::FieldTable& table) {
  size_t bytes = 0;
  size_t largest = 4;
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    const rsrc::FieldInfo& field = table.fields[i];
    size_t size = 4, align = 4;
    switch (field.kind) {
      case rsrc::FieldKind::Array:
        size = 4 * field.count;
        break;
      case rsrc::FieldKind::Points:
        size = 4 * (1 + 2 * field.count);
        break;
      case rsrc::FieldKind::Double:
        size = align = 8;
        break;
      case rsrc::FieldKind::Pointer:
        size = align = sizeof(void*);
        break;
      default:
        break;
    }
    bytes = (bytes + align - 1) / align * align + size;
    largest = std::max(largest, align);
  }
  return (bytes + largest - 1) / largest * largest;
}

}  // namespace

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
    GetWindowText(child, text, sizeof(text));
    if (text[0] == '\0') continue;
    Cell cell;
    GetWindowRect(child, &cell.rect);
    cell.text = text;
    std::replace(cell.text.begin(), cell.text.end(), '\n', ' ');
    cells.push_back(std::move(cell));
  }
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.rect.top < b.rect.top; });
  std::vector<std::vector<const Cell*>> rows;
  for (const Cell& cell : cells) {
    if (rows.empty() || cell.rect.top - rows.back().front()->rect.top > kRowTolerance) rows.emplace_back();
    rows.back().push_back(&cell);
  }
  // Columns start where the widest row's cells start; each cell goes to the
  // column whose left edge is nearest to its own.
  std::vector<LONG> columns;
  for (const auto& row : rows) {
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
      if (c + 1 < line.size()) text.append(widths[c] - line[c].size() + 2, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}

std::string DialogRecordJson(const tsyhost::ModalDialogInfo& dialog) {
  const rsrc::FieldTable* table = tsyhost::FindFieldTable(dialog.instance, dialog.templateId);
  if (table == nullptr || dialog.param == 0) return {};
  std::vector<uint32_t> words((RecordSize(*table) + 3) / 4);
  std::memcpy(words.data(), reinterpret_cast<const void*>(dialog.param), words.size() * 4);

  // Group "left.maximum" under "left", keeping the table's order.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups;
  for (const FieldValue& field : DescribeBlock(dialog.instance, dialog.templateId, words)) {
    const size_t dot = field.name.find('.');
    const std::string group = dot == std::string::npos ? std::string() : field.name.substr(0, dot);
    const std::string name = dot == std::string::npos ? field.name : field.name.substr(dot + 1);
    if (groups.empty() || groups.back().first != group) groups.push_back({group, {}});
    groups.back().second.emplace_back(name, field.value);
  }
  std::string out = "{";
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto& [group, fields] = groups[g];
    std::string members;
    for (size_t i = 0; i < fields.size(); ++i) {
      members += (i ? ", " : "") + JsonString(fields[i].first) + ": " + fields[i].second;
    }
    if (g) out += ", ";
    out += group.empty() ? members : JsonString(group) + ": {" + members + "}";
  }
  return out + "}";
}

std::string CursorText(SoundData* sound) {
  char time[128];
  TsFormatStatusStringEx(sound, time, sound->cursorPos, -1, 0, 0);
  const char* start = time;
  while (*start == ' ') ++start;
  return "cursor " + std::to_string(sound->cursorPos) + " (" + start + ")";
}

}  // namespace tsyfx
