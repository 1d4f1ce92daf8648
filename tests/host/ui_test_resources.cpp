/*
 * Defines the dialogs, strings and field tables that the host tests run on, and finds the instance
 * they belong to. The constant arrays nest: control lists feed the dialog templates, field lists
 * feed the field tables, and one directory points at the finished tables. Each list travels as a
 * pointer with a count taken by std::size, so a new row needs no count changed by hand. A test
 * passes Instance() and a dialog id to the host's lookup, then creates the dialog from the
 * template it gets.
 */
#include "tests/host/ui_test_resources.h"

#include <iterator>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A row holds class, text, id, style, then x, y, width and height in dialog units. Row order
// matters for the radio buttons: WS_GROUP on A opens a group that runs through C, and WS_GROUP on
// Other starts the next. Class names vary in case ("Button", "button", "EDIT"), so creating this
// dialog also needs a lookup that ignores case.
constexpr rsrc::ControlTemplate kControls[] = {
    {"Button", "OK", IDOK, kChild | BS_DEFPUSHBUTTON, 4, 4, 40, 14},
    {"Button", "Cancel", IDCANCEL, kChild | BS_PUSHBUTTON, 48, 4, 40, 14},
    {"button", "&Check", testres::kCheck, kChild | BS_AUTOCHECKBOX, 4, 22, 60, 10},
    {"Button", "A", testres::kRadioA, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 4, 34, 30, 10},
    {"Button", "B", testres::kRadioB, kChild | BS_AUTORADIOBUTTON, 36, 34, 30, 10},
    {"Button", "C", testres::kRadioC, kChild | BS_AUTORADIOBUTTON, 68, 34, 30, 10},
    {"Button", "Other", testres::kRadioOther, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 100, 34, 40, 10},
    {"Button", "Group", -1, kChild | BS_GROUPBOX, 2, 20, 150, 28},
    {"EDIT", "12", testres::kEdit, kChild | WS_BORDER, 4, 50, 40, 12},
    {"Static", "Label", testres::kStatic, kChild | SS_LEFT, 48, 50, 40, 10},
    {"ComboBox", "", testres::kCombo, kChild | CBS_DROPDOWNLIST, 92, 50, 60, 40},
    {"TsFader", "", testres::kFader, kChild, 4, 66, 16, 60},
    {"TsSpinner", "", testres::kSpinner, kChild, 24, 66, 10, 14},
    {"TsTrackbar", "", testres::kTrackbar, kChild, 40, 66, 80, 14},
    {"TsStatic", "status", testres::kHostStatic, kChild, 40, 84, 80, 10},
    {"TsEnvelope", "", testres::kEnvelope, kChild, 4, 130, 100, 50},
    {"Static", "", testres::kGraph, kChild, 110, 130, 50, 30},
};

// Ids 101 to 104 also occur in the controls dialog; they need to be unique only within one dialog.
constexpr rsrc::ControlTemplate kPresetControls[] = {
    {"TsFader", "", testres::kGainFader, kChild, 4, 4, 16, 60},
    {"Edit", "", testres::kRateEdit, kChild | WS_BORDER, 30, 4, 40, 12},
    {"TsSpinner", "", testres::kRateSpinner, kChild, 72, 4, 10, 12},
    {"Button", "Sine", testres::kModeSine, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 30, 20, 40, 10},
    {"Button", "Square", testres::kModeSquare, kChild | BS_AUTORADIOBUTTON, 30, 32, 40, 10},
};

// At two pixels a unit, as in the picture test of the controls dialog, this envelope is 120 by 80
// pixels, tall enough for the band that the background test paints on rows 30 to 39.
constexpr rsrc::ControlTemplate kCurveControls[] = {
    {"TsEnvelope", "", testres::kCurve, kChild, 4, 4, 60, 40},
};

constexpr rsrc::ControlTemplate kPaintedGraphControls[] = {
    {"Static", "", 300, kChild, 4, 4, 20, 10},
    {"Static", "", testres::kPaintedGraph, kChild, 4, 20, 50, 25},
};

// The valid row comes first, so it is the second entry that spoils the list.
constexpr rsrc::ControlTemplate kBadControls[] = {
    {"Static", "fine", 1, kChild, 0, 0, 10, 10},
    {"NoSuchClass", "", 2, kChild, 0, 0, 10, 10},
};

constexpr rsrc::DialogTemplate kDialogs[] = {
    {testres::kControlsDialog, "Controls", WS_CHILD | WS_VISIBLE, 170, 190, kControls,
     static_cast<uint32_t>(std::size(kControls))},
    {testres::kPresetDialog, "Test Effect", WS_CHILD | WS_VISIBLE, 100, 70, kPresetControls,
     static_cast<uint32_t>(std::size(kPresetControls))},
    {testres::kCurveDialog, "Curve Effect", WS_CHILD | WS_VISIBLE, 70, 50, kCurveControls,
     static_cast<uint32_t>(std::size(kCurveControls))},
    {testres::kPaintedGraphDialog, "Graph Effect", WS_CHILD | WS_VISIBLE, 60, 50, kPaintedGraphControls,
     static_cast<uint32_t>(std::size(kPaintedGraphControls))},
    {testres::kBadDialog, "Bad", 0, 20, 20, kBadControls, static_cast<uint32_t>(std::size(kBadControls))},
};

constexpr rsrc::StringEntry kStrings[] = {
    {testres::kTitleString, testres::kTitle},
    {100, "Adds a test effect to the selection."},
};

constexpr rsrc::FieldInfo kPresetFields[] = {
    {"gain", "0.1 dB", rsrc::FieldKind::Signed, 1, nullptr},
    {"rate", "Hz", rsrc::FieldKind::Unsigned, 1, nullptr},
    {"mode", "id", rsrc::FieldKind::Signed, 1, nullptr},
};

// The number after the kind is 1 for the single-valued fields of the other tables; here the array
// has 3 and the points have 4.
constexpr rsrc::FieldInfo kCurveFields[] = {
    {"levels", "%", rsrc::FieldKind::Array, 3, nullptr},
    {"curve", "x:y", rsrc::FieldKind::Points, 4, nullptr},
};

constexpr rsrc::FieldInfo kPaintedGraphFields[] = {
    {"line", "px", rsrc::FieldKind::Signed, 1, nullptr},
};

// A table is tied to its dialog by the id alone. The controls dialog and the bad dialog have no
// entry.
constexpr rsrc::FieldTable kFieldTables[] = {
    {testres::kPresetDialog, kPresetFields, static_cast<uint32_t>(std::size(kPresetFields))},
    {testres::kCurveDialog, kCurveFields, static_cast<uint32_t>(std::size(kCurveFields))},
    {testres::kPaintedGraphDialog, kPaintedGraphFields, static_cast<uint32_t>(std::size(kPaintedGraphFields))},
};

}  // namespace

// The const object has internal linkage and nothing here refers to it, so without gnu::used the
// compiler could drop it. The magic is copied element by element because an array member cannot be
// initialized from another array. The nullptr and 0 pair is a table left empty.
[[gnu::section(".tsyrsrc"), gnu::used]] const rsrc::ResourceDirectory kTestResourceDirectory = {
    {rsrc::kMagic[0], rsrc::kMagic[1], rsrc::kMagic[2], rsrc::kMagic[3], rsrc::kMagic[4], rsrc::kMagic[5],
     rsrc::kMagic[6], rsrc::kMagic[7]},
    1,
    kDialogs,
    static_cast<uint32_t>(std::size(kDialogs)),
    kStrings,
    static_cast<uint32_t>(std::size(kStrings)),
    nullptr,
    0,
    kFieldTables,
    static_cast<uint32_t>(std::size(kFieldTables)),
};

namespace testres {

HINSTANCE Instance() {
  HMODULE instance = nullptr;
  // With this flag the second argument is an address inside the wanted module instead of a name,
  // so this function's own address picks the module it was linked into.
  GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const void*>(&Instance), &instance);
  return instance;
}

}  // namespace testres
