#pragma once
// A platform for tests: answers come from queues, every message box and
// dialog is recorded, and the clock is set by hand.

#include <deque>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace vorbelle {

class ScriptedPlatform : public Platform {
 public:
  struct ShownMessage {
    QString Text;
    QString Caption;
    unsigned Flags;
    int Answer;
  };
  struct ShownFileDialog {
    FileDialogKind Kind;
    QString Title;
    QString Filter;
    QString DefaultExt;
    unsigned Options;
    QString ProposedName;
  };
  struct HelpRequest {
    QString File;
    int Context;
  };

  // Queued answers, taken front first. An empty queue gives the Esc answer
  // (message boxes) or a cancel (dialogs) and counts as unanswered.
  std::deque<int> MessageAnswers;
  std::deque<std::optional<QString>> FileAnswers;    // nullopt = cancel
  std::deque<std::optional<uint32_t>> ColorAnswers;  // nullopt = cancel

  std::vector<ShownMessage> Messages;
  std::vector<ShownFileDialog> FileDialogs;
  std::vector<uint32_t> ColorDialogColors;  // colour each dialog opened with
  std::vector<HelpRequest> HelpRequests;
  int Unanswered = 0;

  uint32_t Tick = 100000;
  uint32_t TickStep = 0;  // added to Tick after every reading: work that waits a moment sees it pass
  uint32_t DoubleClickTime = 500;
  QString HelpProblem;  // what HelpContext answers: "" shows the help

  int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
  bool RunFileDialog(FileDialog& dialog) override;
  bool RunColorDialog(TColorDialog& dialog) override;
  uint32_t GetTickCount() override {
    const uint32_t now = Tick;
    Tick += TickStep;
    return now;
  }
  uint32_t GetDoubleClickTime() override { return DoubleClickTime; }
  QString HelpContext(const QString& helpFile, int context) override;

  void Reset();
};

}  // namespace vorbelle
