// The host's message boxes as the stand-in shows them: the text goes to the
// message sink (standard error by default); Yes/No questions are answered
// by the question policy. Answers IDOK, or IDYES / IDNO for a question.
#pragma once

#include <cstdint>
#include <string>

namespace tsyhost {

int32_t ShowMessage(const std::string& text, uint32_t style);

}  // namespace tsyhost
