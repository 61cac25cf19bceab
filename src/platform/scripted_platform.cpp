/*
 * Stands in for the user: message boxes and dialogs are recorded and answered from the front of
 * their queues. The queues must be filled before the code that asks runs, and the records are read
 * afterwards. Unanswered shows how many requests found their queue empty.
 */
#include "platform/scripted_platform.h"

#include "platform/file_filter.h"

namespace vorbelle {

int ScriptedPlatform::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  int answer;
  if (MessageAnswers.empty()) {
    answer = EscapeAnswer(flags);
    ++Unanswered;
  } else {
    answer = MessageAnswers.front();
    MessageAnswers.pop_front();
  }
  Messages.push_back({text, caption, flags, answer});
  return answer;
}

bool ScriptedPlatform::RunFileDialog(FileDialog& d) {
  // Recorded before FileName is overwritten, so the proposed name is kept.
  FileDialogs.push_back({d.Kind, d.Title, d.Filter, d.DefaultExt, d.Options, d.FileName});
  if (FileAnswers.empty()) {
    ++Unanswered;
    return false;
  }
  const std::optional<QString> answer = FileAnswers.front();
  FileAnswers.pop_front();
  // A queued nullopt is a planned cancel and does not count as unanswered.
  if (!answer) return false;
  d.FileName = WithDefaultExtension(*answer, d.DefaultExt);
  return true;
}

bool ScriptedPlatform::RunColorDialog(TColorDialog& d) {
  ColorDialogColors.push_back(d.Color);
  if (ColorAnswers.empty()) {
    ++Unanswered;
    return false;
  }
  const std::optional<uint32_t> answer = ColorAnswers.front();
  ColorAnswers.pop_front();
  if (!answer) return false;
  d.Color = *answer;
  return true;
}

QString ScriptedPlatform::HelpContext(const QString& helpFile, int context) {
  HelpRequests.push_back({helpFile, context});
  return HelpProblem;
}

// Also restores the defaults, such as Tick at 100000.
void ScriptedPlatform::Reset() { *this = ScriptedPlatform(); }

}  // namespace vorbelle
