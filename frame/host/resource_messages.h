// The texts of the messages that report a lack of the host's resources: the
// module shows the two temp-file messages with TsMsgBox, the host shows the
// low-memory one (ShowLowMemory). The host recognises them when they are
// shown, since a command that showed one has failed, whatever it answers.
#pragma once

namespace rsrc {

inline constexpr char kNoTempSpaceText[] = "You do not have enough temporary disk space to complete the operation.";
inline constexpr char kTempShrinkErrorText[] = "An error has occured while reducing the size of the temporary file.";
inline constexpr char kLowMemoryText[] = "There is not enough memory to complete the operation.";

}  // namespace rsrc
