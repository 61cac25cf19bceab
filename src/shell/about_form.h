#pragma once
// TAboutForm: the About box, shown modally and hidden, never destroyed.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vorbelle {

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* Button1 = nullptr;

  void Button1Click();
};

extern TAboutForm* AboutForm;

}  // namespace vorbelle
