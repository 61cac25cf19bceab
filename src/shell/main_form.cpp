#include "shell/main_form.h"

#include <QMdiArea>

namespace vorbelle {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Vorbelle"));
  auto* area = new QMdiArea(this);
  area->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(area);
  resize(1024, 768);
  FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {}

}  // namespace vorbelle
