// Message boxes: the text goes to the message sink (standard error by
// default); Yes/No questions are answered by the question policy.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "frame/host/resource_messages.h"
#include "frame/host/win32.h"
#include "host/session.h"
#include "host/ui/messages.h"
#include "host/ui/progress_line.h"

namespace tsyhost {

namespace {

QuestionPolicy policy = QuestionPolicy::Ask;
uint32_t unasked = 0;
std::function<void(const std::string&, uint32_t)> sink;
ResourceReports reports;

void NoteResourceReport(const std::string& text) {
  if (text == rsrc::kNoTempSpaceText || text == rsrc::kTempShrinkErrorText) reports.tempSpace = true;
  if (text == rsrc::kLowMemoryText) reports.lowMemory = true;
}

// One line per message: paragraph breaks and line breaks become spaces.
std::string OneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      while (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) ++i;
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
      continue;
    }
    line.push_back(c);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void DefaultSink(const std::string& text, uint32_t) { std::cerr << "tsyfx: " << OneLine(text) << std::endl; }

bool OnTerminal() { return isatty(STDIN_FILENO) != 0 && isatty(STDERR_FILENO) != 0; }

// Reads the answer to a prompt already shown; anything but yes is No.
bool ReadYes() {
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

}  // namespace

void SetQuestionPolicy(QuestionPolicy value) { policy = value; }

uint32_t QuestionsAnsweredNoUnasked() { return unasked; }

void SetMessageSink(std::function<void(const std::string& text, uint32_t style)> value) { sink = std::move(value); }

void ClearResourceReports() { reports = {}; }

ResourceReports ResourceReportsShown() { return reports; }

void NoteLowMemory() { reports.lowMemory = true; }

int32_t ShowMessage(const std::string& text, uint32_t style) {
  NoteResourceReport(text);
  ClearProgressLine();
  const bool question = (style & 0xF) == MB_YESNO;
  // A question asked on the terminal: the text and the prompt on one line.
  if (question && policy == QuestionPolicy::Ask && OnTerminal()) {
    if (sink) {
      sink(text, style);
      std::cerr << "[y/N] " << std::flush;
    } else {
      std::cerr << "tsyfx: " << OneLine(text) << " [y/N] " << std::flush;
    }
    return ReadYes() ? IDYES : IDNO;
  }
  if (sink) {
    sink(text, style);
  } else {
    DefaultSink(text, style);
  }
  if (!question) return IDOK;
  if (policy == QuestionPolicy::Ask) ++unasked;
  return policy == QuestionPolicy::Yes ? IDYES : IDNO;
}

}  // namespace tsyhost
