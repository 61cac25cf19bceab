#include "shell/hold_still_ui.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QStatusBar>

#include "platform/platform.h"
#include "shell/main_form.h"

namespace vorbelle {
namespace {

// Longer than this and the work shows its progress (milliseconds).
constexpr uint32_t kMoment = 300;

int holding = 0;

QStatusBar* StatusBar() { return MainForm ? MainForm->statusBar() : nullptr; }

// Swallows what the user does and every close request; an Esc that may stop
// the work sets *stopped instead of reaching a window.
class HoldStill : public QObject {
 public:
  explicit HoldStill(bool* stopped) : stopped_(stopped) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        event->accept();  // taken as a plain key, which is swallowed below: no shortcut fires
        return true;
      case QEvent::Close:
        event->ignore();
        return true;
      case QEvent::KeyPress:
        if (stopped_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) *stopped_ = true;
        return true;
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::InputMethod:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  bool* stopped_;  // null when Esc is held like any key
};

}  // namespace

THoldStill::THoldStill(std::function<QString(int)> note, Escape escape)
    : note_(std::move(note)),
      escape_(escape),
      filter_(std::make_unique<HoldStill>(escape == Escape::Stops ? &stopped_ : nullptr)),
      start_(GetTickCount()) {
  ++holding;
  qApp->installEventFilter(filter_.get());
}

THoldStill::~THoldStill() {
  if (shown_) {
    if (QStatusBar* bar = StatusBar()) bar->clearMessage();  // the panels come back as they were
    QApplication::restoreOverrideCursor();
  }
  qApp->removeEventFilter(filter_.get());
  --holding;
}

bool THoldStill::Report(uint64_t done, uint64_t total) {
  if (!shown_) {
    if (GetTickCount() - start_ < kMoment) return !stopped_;
    shown_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  const int percent = total > 0 ? int(done * 100 / total) : 100;
  if (percent != percent_) {
    percent_ = percent;
    if (QStatusBar* bar = StatusBar()) bar->showMessage(note_(percent));
  }
  // Paints and other window-system work go on. Input that may stop the work
  // is let in, to the filter; otherwise it waits until the work is over.
  QApplication::processEvents(escape_ == Escape::Stops ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
  return !stopped_;
}

bool THoldStill::Active() { return holding > 0; }

}  // namespace vorbelle
