// The progress bar's line on standard error, for the other UI services.
#pragma once

namespace tsyhost {

// Removes the bar from the terminal line, so that a message can be
// written there; the next update draws it again.
void ClearProgressLine();

}  // namespace tsyhost
