#pragma once
// TKeyboardReturn: a click in a tool window does its job, then the keyboard
// goes back to the image the user works in (the view the tool windows serve,
// or served last while they serve the arranger), so that the view's keys (Esc
// and Delete for a floating block, the page and arrow keys) reach it at once.
// A click in a control that types keeps the keyboard there, and Tab into the
// tool windows' controls is left alone.

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace vorbelle {

class TKeyboardReturn : public QObject {
  Q_OBJECT
 public:
  TKeyboardReturn(std::vector<QWidget*> toolWindows, QObject* parent);

  // Whether a click on this widget leaves the keyboard with it: it takes typing.
  static bool TypesText(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InToolWindow(const QObject* watched) const;
  // Once the click is over (no button held, no dialog open), gives the
  // keyboard to the served window.
  void ReturnWhenTheClickIsOver();

  std::vector<QPointer<QWidget>> toolWindows_;
  bool keepKeyboard_ = false;  // the click began in a control that types
};

}  // namespace vorbelle
