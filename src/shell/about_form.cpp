/*
 * Builds a fixed-size modal box from hand-placed frames, labels and one button, whose click ends
 * the dialog. Positions and font sizes are both in pixels, so a change to a text or its size may
 * need new coordinates. The child widgets belong to their parent and are deleted with it.
 */
#include "shell/about_form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace vorbelle {

// Starts null, and the constructor does not set it.
TAboutForm* AboutForm = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* text, int pixelSize, bool bold, QPoint at) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  label->setFont(f);
  label->move(at);
  // Must follow the font and text, because the label's size is computed from them.
  label->adjustSize();
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Vorbelle, ελληνική μετάφραση"));
  setFixedSize(289, 252);
  setModal(true);
  QFont f = font();
  f.setPixelSize(11);
  // Children without a font of their own, such as the button, inherit this one.
  setFont(f);

  // Created before the labels and button so that it lies beneath them.
  auto* bevel1 = new QFrame(this);
  bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bevel1->setLineWidth(2);
  bevel1->setGeometry(8, 8, 273, 233);
  Label1 = MakeLabel(this, "Vorbelle", 24, true, QPoint(64, 18));
  Label2 = MakeLabel(this, " Έκδοση 1.1", 13, false, QPoint(112, 53));
  auto* bevel2 = new QFrame(this);
  bevel2->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  bevel2->setGeometry(64, 66, 169, 18);
  Label3 = MakeLabel(this,
                     "Επεξεργαστής γραφικών\n"
                     "πλακιδίων για εικόνες ROM:\n"
                     "NES, SNES, Game Boy, GBA,\n"
                     "Virtual Boy, NGPC, Master\n"
                     "System και Genesis.",
                     13, false, QPoint(48, 94));
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(104, 200, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TAboutForm::Button1Click);
}

// Hides the dialog and ends a running exec() with Accepted.
void TAboutForm::Button1Click() { done(QDialog::Accepted); }

}  // namespace vorbelle
