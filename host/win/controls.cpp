// The control classes: buttons, edits, statics, combo boxes and the host's
// fader, spinner, trackbar, static and envelope, with a plain rendering of
// each for pictures, and the automation that acts on them as a user would.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "frame/host/tsyusr32.h"
#include "host/session.h"
#include "host/win/gdi.h"
#include "host/win/window.h"

namespace tsyhost::win {

namespace {

constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGreyText = RGB(160, 160, 160);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);

// The mask strips the other style bits, so that the comparisons below see the button type alone.
DWORD ButtonType(const Window& w) { return w.style & BS_TYPEMASK; }
// Decides which buttons keep a check state: BM_SETCHECK is ignored and BM_GETCHECK answers
// BST_UNCHECKED for the rest. This is wider than the set ClickButton switches by itself, which is
// the two auto types it names.
bool IsCheckable(const Window& w) {
  const DWORD type = ButtonType(w);
  return type == 2 || type == BS_AUTOCHECKBOX || type == 4 || type == BS_AUTORADIOBUTTON || type == 5 || type == 6;
}

// The parent's handler runs inside this call and may change or destroy windows. The callers here
// return without using their Window pointer again; keep it that way when adding code after a
// Notify.
void Notify(HWND control, WORD code) {
  const Window* w = Find(control);
  if (w == nullptr || w->parent == nullptr) return;
  SendMessage(w->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

// Painting helpers on a window DC.
struct Painter {
  HWND hwnd;
  PAINTSTRUCT ps{};
  HDC dc = nullptr;
  RECT client{};

  // Painting starts with the object's construction and ends with its scope, so a paint function
  // may leave at any point. GetClientRect gives a rectangle that starts at 0,0, which is why the
  // paint functions use client.right and client.bottom as width and height.
  explicit Painter(HWND h) : hwnd(h) {
    dc = BeginPaint(hwnd, &ps);
    GetClientRect(hwnd, &client);
  }
  ~Painter() { EndPaint(hwnd, &ps); }

  void Fill(int l, int t, int r, int b, COLORREF color) const {
    const RECT rect{l, t, r, b};
    FillRect(dc, &rect, gdi::UIBrush(color));
  }
  // The null brush keeps what is already painted inside the frame. Rectangle leaves out the right
  // and bottom coordinates, so a frame from 0,0 to the client's width and height still lies within
  // the control.
  void Frame(int l, int t, int r, int b, COLORREF color) const {
    SelectObject(dc, gdi::UIPen(color));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, l, t, r, b);
  }
  void Line(int x0, int y0, int x1, int y1, COLORREF color) const {
    SelectObject(dc, gdi::UIPen(color));
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
  }
  // Text lines split at '\n'; '&' marks an accelerator and is not drawn.
  void Text(const std::string& text, int x, int y, int width, DWORD align, COLORREF color) const {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    size_t start = 0;
    int line = 0;
    // The comparison includes the end, so that empty text and text after a last line break still
    // count as a line. Once the last line is done, start is text.size() + 1 and the loop ends.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string shown;
      for (size_t i = start; i < end; ++i) {
        // A mark is dropped when another character follows it on the same line: "&Play" shows
        // "Play", and "A&&B" shows "A&B", because the first of the pair is kept and the second is
        // dropped.
        if (text[i] == '&' && i + 1 < end && text[i + 1] != '&') continue;
        shown.push_back(text[i]);
      }
      const int w = static_cast<int>(shown.size()) * gdi::kFontCellWidth;
      int left = x;
      if (align == SS_CENTER) left = x + (width - w) / 2;
      if (align == SS_RIGHT) left = x + width - w;
      TextOut(dc, left, y + line * (gdi::kFontCellHeight + 2), shown.c_str(), static_cast<int>(shown.size()));
      ++line;
      start = end + 1;
    }
  }
};

void PaintButton(const Window& w) {
  Painter p(w.handle);
  const int width = p.client.right, height = p.client.bottom;
  const COLORREF text = w.enabled ? kText : kGreyText;
  const int textY = (height - gdi::kFontCellHeight) / 2;
  switch (ButtonType(w)) {
    case BS_GROUPBOX:
      p.Frame(0, 4, width, height, kShadow);
      // The frame's top edge runs at y = 4, through the caption's row. This fill wipes that
      // stretch of it before the caption is written, so the order of the three calls matters.
      p.Fill(6, 0, 6 + static_cast<int>(w.text.size()) * gdi::kFontCellWidth + 4, 9, gdi::kFaceColor);
      p.Text(w.text, 8, 0, width, SS_LEFT, text);
      break;
    case 2:
    case BS_AUTOCHECKBOX:
    case 5:
    case 6: {
      // The box shrinks with a control lower than 12 pixels. In one 20 high it is 12 wide and
      // starts at y = 4.
      const int box = std::min(12, height);
      const int top = (height - box) / 2;
      p.Fill(0, top, box, top + box, kWhite);
      p.Frame(0, top, box, top + box, kText);
      // Any state but unchecked draws the same cross, so a third state looks like a checked one.
      if (w.check != BST_UNCHECKED) {
        p.Line(2, top + 2, box - 2, top + box - 2, text);
        // LineTo leaves out its end point, hence the end at 1 here and at box - 2 above: with a
        // box of 12 both strokes cover x = 2 to 9.
        p.Line(box - 3, top + 2, 1, top + box - 2, text);
      }
      p.Text(w.text, box + 4, textY, width, SS_LEFT, text);
      break;
    }
    case 4:
    case BS_AUTORADIOBUTTON: {
      const int box = std::min(12, height);
      const int top = (height - box) / 2;
      p.Fill(0, top, box, top + box, kWhite);
      p.Frame(0, top, box, top + box, kShadow);
      if (w.check != BST_UNCHECKED) p.Fill(3, top + 3, box - 3, top + box - 3, text);
      p.Text(w.text, box + 4, textY, width, SS_LEFT, text);
      break;
    }
    // Types without a case of their own are drawn as push buttons; the default push button differs
    // by its black frame.
    default:
      p.Fill(0, 0, width, height, gdi::kFaceColor);
      p.Frame(0, 0, width, height, ButtonType(w) == BS_DEFPUSHBUTTON ? kText : kShadow);
      p.Text(w.text, 0, textY, width, SS_CENTER, text);
      break;
  }
}

void PaintEdit(const Window& w) {
  Painter p(w.handle);
  p.Fill(0, 0, p.client.right, p.client.bottom, w.enabled ? kWhite : gdi::kFaceColor);
  p.Frame(0, 0, p.client.right, p.client.bottom, kShadow);
  p.Text(w.text, 3, (p.client.bottom - gdi::kFontCellHeight) / 2, p.client.right, SS_LEFT,
         w.enabled ? kText : kGreyText);
}

void PaintStatic(const Window& w) {
  Painter p(w.handle);
  // The two low style bits serve as the alignment. Text compares them with SS_CENTER and SS_RIGHT,
  // so any other value comes out left-aligned.
  p.Text(w.text, 0, 1, p.client.right, w.style & 0x3, w.enabled ? kText : kGreyText);
}

void PaintCombo(const Window& w) {
  Painter p(w.handle);
  // The window may be taller than the closed box, so only the top 24 pixels at most are drawn.
  const int height = std::min<int>(p.client.bottom, 24);
  p.Fill(0, 0, p.client.right, height, w.enabled ? kWhite : gdi::kFaceColor);
  p.Frame(0, 0, p.client.right, height, kShadow);
  // Relies on curSel being -1 or a valid index into items, which ComboBoxProc restores after each
  // change to the list.
  const std::string shown = w.curSel >= 0 ? w.items[static_cast<size_t>(w.curSel)].text : std::string();
  p.Text(shown, 3, (height - gdi::kFontCellHeight) / 2, p.client.right, SS_LEFT, w.enabled ? kText : kGreyText);
  p.Fill(p.client.right - 12, 1, p.client.right - 1, height - 1, gdi::kFaceColor);
}

// Fraction of the range at the current position, 0 at min, 1 at max.
double RangeFraction(const RangeState& r) {
  // An empty or reversed range counts as its start, which also keeps the division below from a
  // zero divisor.
  if (r.max <= r.min) return 0.0;
  return static_cast<double>(r.pos - r.min) / static_cast<double>(r.max - r.min);
}

void PaintRange(const Window& w) {
  Painter p(w.handle);
  const int width = p.client.right, height = p.client.bottom;
  const COLORREF knob = w.enabled ? RGB(64, 64, 64) : kGreyText;
  switch (w.kind) {
    case WindowKind::Fader: {
      // Vertical: the maximum at the top.
      const int mid = width / 2;
      p.Fill(mid - 1, 4, mid + 2, height - 4, kShadow);
      // The knob travels between margins of 4 pixels, and y grows downwards, hence 1 minus the
      // fraction. In a control 108 high with a range of 0 to 100, position 25 gives 4 + 0.75 * 100
      // = 79.
      const int y = 4 + static_cast<int>((1.0 - RangeFraction(w.range)) * (height - 8));
      p.Fill(2, y - 3, width - 2, y + 3, knob);
      break;
    }
    case WindowKind::Trackbar: {
      // Horizontal: the minimum at the left.
      const int mid = height / 2;
      p.Fill(4, mid - 1, width - 4, mid + 2, kShadow);
      const int x = 4 + static_cast<int>(RangeFraction(w.range) * (width - 8));
      p.Fill(x - 3, 2, x + 3, height - 2, knob);
      break;
    }
    // The spinner is drawn as two halves with a dot in each; its position does not show.
    default: {
      p.Frame(0, 0, width, height / 2, kShadow);
      p.Frame(0, height / 2, width, height, kShadow);
      p.Fill(width / 2 - 1, height / 4 - 1, width / 2 + 2, height / 4 + 2, knob);
      p.Fill(width / 2 - 1, 3 * height / 4 - 1, width / 2 + 2, 3 * height / 4 + 2, knob);
      break;
    }
  }
}

void PaintEnvelope(const Window& w) {
  Painter p(w.handle);
  const EnvelopeState& e = w.envelope;
  p.Fill(0, 0, p.client.right, p.client.bottom, kWhite);
  // The picture comes from the shared pointer stored when the background was set, so painting
  // needs no lookup by handle. It is copied unscaled from the top left corner, before the frame
  // and the curve, which must lie over it.
  if (const std::shared_ptr<gdi::Bitmap>& background = e.backgroundPicture) {
    HDC source = gdi::CreateBitmapDC(background);
    BitBlt(p.dc, 0, 0, background->width, background->height, source, 0, 0, SRCCOPY);
    DeleteDC(source);
  }
  p.Frame(0, 0, p.client.right, p.client.bottom, kShadow);
  const COLORREF curve = w.enabled ? RGB(0, 0, 160) : kGreyText;
  // Each point draws the line from its predecessor and then its own 5 by 5 marker; a single point
  // gives a marker without a line.
  for (size_t i = 0; i < e.points.size(); ++i) {
    const POINT at = EnvelopePixel(e, p.client, e.points[i].x, e.points[i].y);
    if (i > 0) {
      const POINT from = EnvelopePixel(e, p.client, e.points[i - 1].x, e.points[i - 1].y);
      p.Line(from.x, from.y, at.x, at.y, curve);
    }
    p.Fill(at.x - 2, at.y - 2, at.x + 3, at.y + 3, curve);
  }
}

int32_t Clamp(int64_t value, int32_t lo, int32_t hi) {
  // std::clamp requires that the low bound does not exceed the high one. A reversed pair collapses
  // to lo, so Clamp(5, 10, 0) gives 10.
  if (hi < lo) hi = lo;
  return static_cast<int32_t>(std::clamp<int64_t>(value, lo, hi));
}


}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case BM_GETCHECK:
      return IsCheckable(*w) ? w->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (IsCheckable(*w)) {
        // Values above 2 are stored as checked. The cast to unsigned makes -1 a large number, so
        // it ends up as checked too.
        w->check = static_cast<uint32_t>(wParam) <= 2 ? static_cast<uint32_t>(wParam) : BST_CHECKED;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case BM_CLICK:
      // ClickButton sends BM_SETCHECK back to this procedure for an auto check box or radio
      // button, and then runs the parent's handler. Do not use w after this call.
      ClickButton(hwnd);
      return 0;
    case WM_PAINT:
      PaintButton(*w);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. The cap keeps a larger wParam from overflowing the int;
      // TypeText cuts its text to this length.
      w->textLimit = wParam != 0 ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
      return 0;
    case WM_KILLFOCUS:
      Notify(hwnd, static_cast<WORD>(EN_KILLFOCUS));
      return 0;
    case WM_PAINT:
      PaintEdit(*w);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  if (msg == WM_PAINT) {
    PaintStatic(*w);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  auto& items = w->items;
  // Taken before the message changes the list. That makes it the index of the item CB_ADDSTRING
  // appends, and count - 1 the number left after CB_DELETESTRING.
  const auto count = static_cast<LRESULT>(items.size());
  // Going through 32 bits lets -1 arrive either as 0xFFFFFFFF or as a full-width WPARAM and still
  // read as -1.
  const auto index = static_cast<LRESULT>(static_cast<int32_t>(wParam));
  auto valid = [&](LRESULT i) { return i >= 0 && i < count; };
  // Keeps the window text equal to the selected item, or empty without a selection. It writes the
  // field directly, since WM_SETTEXT is refused below, and must run after curSel is up to date.
  auto syncText = [&] { w->text = w->curSel >= 0 ? items[static_cast<size_t>(w->curSel)].text : std::string(); };
  switch (msg) {
    case CB_ADDSTRING:
      items.push_back({lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", 0});
      return count;
    case CB_INSERTSTRING: {
      // A negative index appends, and an index equal to the count is allowed as well; beyond that
      // the insertion is refused.
      const LRESULT at = index < 0 ? count : index;
      if (at > count) return CB_ERR;
      items.insert(items.begin() + at, {lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", 0});
      // An item put at or before the selection pushes it down by one: with item 2 selected,
      // inserting at 1 makes it 3. The same item stays selected, so the text needs no update.
      if (w->curSel >= at) ++w->curSel;
      return at;
    }
    case CB_DELETESTRING:
      if (!valid(index)) return CB_ERR;
      items.erase(items.begin() + index);
      // Deleting the selected item leaves nothing selected, while deleting an earlier one moves
      // the index along: with item 3 selected, deleting 1 makes it 2.
      if (w->curSel == index) {
        w->curSel = -1;
      } else if (w->curSel > index) {
        --w->curSel;
      }
      syncText();
      return count - 1;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return w->curSel >= 0 ? w->curSel : CB_ERR;
    case CB_SETCURSEL:
      // Any index outside the list clears the selection and answers CB_ERR. This includes -1, the
      // usual way to clear it, so CB_ERR does not mean that nothing changed.
      if (!valid(index)) {
        w->curSel = -1;
        syncText();
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_ERR;
      }
      w->curSel = static_cast<int>(index);
      syncText();
      InvalidateRect(hwnd, nullptr, TRUE);
      return index;
    case CB_GETLBTEXT: {
      if (!valid(index) || lParam == 0) return CB_ERR;
      const std::string& text = items[static_cast<size_t>(index)].text;
      // Copies the terminating zero as well, with no length to check against: the caller's buffer
      // must hold one byte more than CB_GETLBTEXTLEN answers.
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case CB_GETLBTEXTLEN:
      return valid(index) ? static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size()) : CB_ERR;
    case CB_RESETCONTENT:
      items.clear();
      w->curSel = -1;
      syncText();
      return 0;
    case CB_FINDSTRINGEXACT: {
      if (lParam == 0 || count == 0) return CB_ERR;
      const char* wanted = reinterpret_cast<const char*>(lParam);
      // The search starts after the given item and wraps round.
      const LRESULT start = valid(index) ? index + 1 : 0;
      for (LRESULT k = 0; k < count; ++k) {
        const LRESULT i = (start + k) % count;
        if (strcasecmp(items[static_cast<size_t>(i)].text.c_str(), wanted) == 0) return i;
      }
      return CB_ERR;
    }
    case CB_GETITEMDATA:
      // An item whose data is -1 cannot be told from a bad index by this answer, as both give
      // CB_ERR.
      return valid(index) ? items[static_cast<size_t>(index)].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(index)) return CB_ERR;
      items[static_cast<size_t>(index)].data = lParam;
      return 0;
    case WM_SETTEXT:
      return CB_ERR;  // a drop-down list shows its selection only
    case WM_PAINT:
      PaintCombo(*w);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT RangeControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  // RangeMessage works on the stored range first and reports whether it took the message and
  // whether the picture changed. Painting and default handling are reached only by what it leaves.
  const ControlAnswer answer = RangeMessage(w->range, w->kind == WindowKind::Spinner, msg, wParam, lParam);
  if (answer.handled) {
    if (answer.repaint) InvalidateRect(hwnd, nullptr, TRUE);
    return answer.result;
  }
  if (msg == WM_PAINT) {
    PaintRange(*w);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT EnvelopeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  EnvelopeState& e = w->envelope;
  switch (msg) {
    case HCM_ENVSETBACKGROUND:
      // The control owns the bitmap it is given, so the previous one is deleted on replacement.
      // Setting the same handle again must not delete it, since it stays in use.
      if (e.background != nullptr && e.background != reinterpret_cast<HBITMAP>(lParam)) DeleteObject(e.background);
      e.background = reinterpret_cast<HBITMAP>(lParam);
      e.backgroundPicture = gdi::FindBitmap(e.background);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      PaintEnvelope(*w);
      return 0;
    default: {
      const ControlAnswer answer = EnvelopeMessage(e, msg, wParam, lParam);
      if (!answer.handled) return DefWindowProc(hwnd, msg, wParam, lParam);
      if (answer.repaint) InvalidateRect(hwnd, nullptr, TRUE);
      return answer.result;
    }
  }
}

void ReleaseControlResources(Window& window) {
  // The envelope owns the background it was handed.
  if (window.kind == WindowKind::Envelope && window.envelope.background != nullptr) {
    // The handle is cleared as it is passed on, so a second call for the same window does not
    // delete the bitmap twice.
    DeleteObject(std::exchange(window.envelope.background, nullptr));
  }
  window.envelope.backgroundPicture.reset();
}

}  // namespace tsyhost::win

namespace tsyhost {

using win::Find;
using win::Window;
using win::WindowKind;

// The pointer leads into the window's own record and must not be kept beyond the window's life.
// Null tells the scroll procedures that the handle is no fader, spinner or trackbar.
RangeState* FindRangeState(HWND control) {
  Window* w = Find(control);
  const bool range =
      w != nullptr && (w->kind == WindowKind::Fader || w->kind == WindowKind::Spinner || w->kind == WindowKind::Trackbar);
  return range ? &w->range : nullptr;
}

// Acts as a user's scroll by telling the parent; the position is not changed here. That is left to
// the parent's handler, for which the scroll procedures such as Trackbar_DefScrollProc work out
// and set the new value.
LRESULT ScrollControl(HWND control, UINT code, int thumbPos) {
  const Window* w = Find(control);
  if (w == nullptr || w->parent == nullptr) return 0;
  UINT msg;
  if (w->kind == WindowKind::Trackbar) {
    msg = WM_HSCROLL;
  } else if (w->kind == WindowKind::Fader || w->kind == WindowKind::Spinner) {
    msg = WM_VSCROLL;
  } else {
    return 0;
  }
  // The position travels as 16 bits: -5 is sent as 65531, and Scrolled reads it as -5 again when
  // the control's minimum is below 0.
  const WPARAM wParam = MAKELONG(static_cast<WORD>(code), static_cast<WORD>(thumbPos));
  return SendMessage(w->parent, msg, wParam, reinterpret_cast<LPARAM>(control));
}

bool ClickButton(HWND button) {
  Window* w = Find(button);
  if (w == nullptr || w->kind != WindowKind::Button || !w->enabled) return false;
  const DWORD type = w->style & BS_TYPEMASK;
  if (type == BS_GROUPBOX) return false;
  // The auto types change their state before the parent hears of the click, so its handler reads
  // the new state. Other checkable types are only reported, and changing them is up to the parent.
  if (type == BS_AUTOCHECKBOX) {
    SendMessage(button, BM_SETCHECK, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    // Each member of the group gets a message, the clicked one included, so a click on a button
    // that is already checked leaves it checked.
    for (HWND other : win::RadioGroup(button)) {
      SendMessage(other, BM_SETCHECK, other == button ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  win::Notify(button, static_cast<WORD>(BN_CLICKED));
  return true;
}

bool TypeText(HWND edit, const std::string& text) {
  Window* w = Find(edit);
  if (w == nullptr || w->kind != WindowKind::Edit || !w->enabled) return false;
  // A negative limit would become a huge size_t and cut nothing, so it is raised to 0 first. The
  // limit counts bytes.
  const std::string shown = text.substr(0, static_cast<size_t>(std::max(w->textLimit, 0)));
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  // Sent after the text is in place, so that the parent's handler reads the new text.
  win::Notify(edit, static_cast<WORD>(EN_CHANGE));
  return true;
}

bool SelectComboItem(HWND combo, int index) {
  Window* w = Find(combo);
  if (w == nullptr || w->kind != WindowKind::ComboBox || !w->enabled) return false;
  // A bad index gives false and no notification, but CB_SETCURSEL has already cleared the old
  // selection by then.
  if (SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return false;
  win::Notify(combo, static_cast<WORD>(CBN_SELCHANGE));
  return true;
}

bool EditEnvelope(HWND envelope, const std::vector<POINT>& points) {
  Window* w = Find(envelope);
  if (w == nullptr || w->kind != WindowKind::Envelope || !w->enabled) return false;
  win::EnvelopeState& e = w->envelope;
  e.points.clear();
  for (const POINT& p : points) {
    // Points beyond the envelope's maximum are dropped without making the call fail.
    if (e.points.size() >= e.maxPoints) break;
    // An axis may run backwards, so its ends are sorted before clamping: with xMin 100 and xMax 0,
    // an x of 120 becomes 100. The order of the points themselves is kept as given.
    e.points.push_back({win::Clamp(p.x, std::min(e.xMin, e.xMax), std::max(e.xMin, e.xMax)),
                        win::Clamp(p.y, std::min(e.yMin, e.yMax), std::max(e.yMin, e.yMax))});
  }
  InvalidateRect(envelope, nullptr, TRUE);
  // The change goes to the window registered for it, not to the parent, and after the new points
  // are stored. Without such a window the edit still succeeds.
  if (e.changeNotify != nullptr) {
    SendMessage(e.changeNotify, HCM_ENVCHANGE, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(envelope));
  }
  return true;
}

bool PointEnvelope(HWND envelope, int x, int y) {
  Window* w = Find(envelope);
  if (w == nullptr || w->kind != WindowKind::Envelope) return false;
  // The pointer is over the control where that point is drawn.
  RECT client;
  GetClientRect(envelope, &client);
  // The point goes from the envelope's units to client pixels and then to screen coordinates. The
  // pointer is moved before the message is sent, so a handler that asks for its position finds it
  // there.
  POINT pixel = EnvelopePixel(w->envelope, client, x, y);
  ClientToScreen(envelope, &pixel);
  SetPointerPosition(pixel);
  const HWND notify = w->envelope.cursorNotify;
  if (notify == nullptr) return true;
  // x fills the low word and y the high word, each as signed 16 bits: x = -1, y = 2 packs to
  // 0x0002FFFF. The cast through int32_t carries the sign of y into a wider LPARAM.
  const auto position = static_cast<LPARAM>(static_cast<int32_t>(
      MAKELONG(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(y)))));
  SendMessage(notify, HCM_ENVCURSOR, static_cast<WPARAM>(w->id), position);
  return true;
}

// Unlike the function of the same name that EnvelopeProc calls, this one handles no message: it
// looks up the parameters stored under that number in the envelope's state. The outputs are
// written only on success, and either may be null.
bool EnvelopeMessage(HWND envelope, UINT message, WPARAM* wParam, LPARAM* lParam) {
  const Window* w = Find(envelope);
  if (w == nullptr || w->kind != WindowKind::Envelope) return false;
  auto it = w->envelope.other.find(message);
  if (it == w->envelope.other.end()) return false;
  if (wParam != nullptr) *wParam = it->second.first;
  if (lParam != nullptr) *lParam = it->second.second;
  return true;
}

namespace {

void Render(HWND hwnd, gdi::Bitmap& target, POINT offset, bool top) {
  Window* w = Find(hwnd);
  // The window asked for is drawn even when hidden. A hidden child is skipped together with its
  // own children.
  if (w == nullptr || (!top && !w->visible)) return;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  // UpdateWindow runs the window's paint code, which could destroy the window, so the pointer from
  // before is not used again.
  w = Find(hwnd);
  if (w == nullptr) return;
  std::shared_ptr<gdi::Bitmap> picture = gdi::FindBitmap(win::BackingBitmap(*w));
  for (int y = 0; y < picture->height; ++y) {
    for (int x = 0; x < picture->width; ++x) {
      // Parts of a child that reach beyond the target picture are cut off here.
      if (target.Contains(offset.x + x, offset.y + y)) target.At(offset.x + x, offset.y + y) = picture->At(x, y);
    }
  }
  // Group boxes frame the controls inside them: they go underneath.
  const std::vector<HWND> children = w->children;
  for (bool groupBoxes : {true, false}) {
    for (HWND child : children) {
      const Window* c = Find(child);
      if (c == nullptr) continue;
      const bool isGroupBox = c->kind == WindowKind::Button && (c->style & BS_TYPEMASK) == BS_GROUPBOX;
      if (isGroupBox != groupBoxes) continue;
      // Child rectangles are relative to their parent, so offsets add up on the way down: a child
      // at 5,5 in a window drawn at 10,20 lands at 15,25.
      Render(child, target, {offset.x + c->rect.left, offset.y + c->rect.top}, false);
    }
  }
}

}  // namespace

bool DialogPicturesAvailable() { return false; }

bool SaveWindowPng(HWND window, const std::string& path, std::string* error) {
  Window* w = Find(window);
  if (w == nullptr) {
    if (error != nullptr) *error = "no such window";
    return false;
  }
  // A window without width or height still gives a picture of one pixel. The face colour stays
  // wherever no window paints over it.
  gdi::Bitmap picture(std::max<int>(w->rect.right - w->rect.left, 1), std::max<int>(w->rect.bottom - w->rect.top, 1),
                      gdi::kFaceColor);
  Render(window, picture, {0, 0}, true);
  return gdi::WritePng(picture, path, error);
}

bool SaveBitmapPng(HBITMAP bitmap, const std::string& path, std::string* error) {
  std::shared_ptr<gdi::Bitmap> picture = gdi::FindBitmap(bitmap);
  if (!picture) {
    if (error != nullptr) *error = "no such bitmap";
    return false;
  }
  return gdi::WritePng(*picture, path, error);
}

}  // namespace tsyhost
