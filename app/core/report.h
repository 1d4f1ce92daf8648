// What a command shows besides its samples: the modal dialogs it opens
// (printed as the dialog shows them, or their record as JSON) and where it
// left the cursor.
#pragma once

#include <string>

#include "frame/records.h"
#include "host/session.h"

namespace tsyfx {

// The texts of a dialog's static controls, row by row as laid out (labels,
// then the columns), one line per row.
std::string DialogText(HWND dialog);

// The record the module handed to the modal dialog, from the module's field
// table of the dialog template, as JSON; names "a.b" become nested objects.
// Empty when the module describes no record for the template.
std::string DialogRecordJson(const tsyhost::ModalDialogInfo& dialog);

// The values of the same record in units, for each field whose unit says
// how: a sample value as dBFS and percent of full scale (<name>Dbfs,
// <name>Percent; none beyond full scale, where a field holds a mark), a
// full-scale fraction likewise, a frame as seconds at rate (<name>Seconds),
// a frequency as Hz (<name>Hz); a level of silence is null. Empty as above.
std::string DialogRecordUnitsJson(const tsyhost::ModalDialogInfo& dialog, uint32_t rate);

// text as a JSON string, quoted; control characters become spaces.
std::string JsonString(const std::string& text);

// "cursor 1234 (0:00:00.028)": the cursor in frames and in the sound's
// time format.
std::string CursorText(SoundData* sound);

}  // namespace tsyfx
