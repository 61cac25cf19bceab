#pragma once
// TMainForm: the MDI frame window.

#include <QMainWindow>

namespace vorbelle {

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

 private:
  void FormCreate();
};

extern TMainForm* MainForm;

}  // namespace vorbelle
