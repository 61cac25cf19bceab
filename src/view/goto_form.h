#pragma once
// TGotoForm: the go-to-offset dialog. One instance keeps its text, base and
// method between uses.

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vorbelle {

class TGotoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TGotoForm(QWidget* parent = nullptr);

  QGroupBox* RadixGroup = nullptr;      // "16" (index 0), "10" (index 1)
  QGroupBox* OffsetBox = nullptr;
  QLineEdit* GotoEdit = nullptr;
  QGroupBox* MethodGroup = nullptr;     // absolute (0), relative (1)
  QPushButton* GoButton = nullptr;
  QPushButton* CancelButton = nullptr;
  int32_t GotoValue = 0;

  int RadixIndex() const;
  void SetRadixIndex(int index);  // as a click on that item
  int MethodIndex() const;
  void SetMethodIndex(int index);

  void GoButtonClick();
  void CancelButtonClick();
  // Filters one typed character; false discards it.
  bool GotoEditKeyPress(QChar& key);
  void RadixGroupClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Keeps typed and pasted text within 8 characters; what the program
  // writes (a base switch) may be longer.
  void LimitEditedText();

  QButtonGroup* radixButtons_ = nullptr;
  QButtonGroup* methodButtons_ = nullptr;
  int shownRadix_ = 0;  // the base the text is written in
  QString acceptedText_;  // the text before the edit being looked at
};

extern TGotoForm* GotoForm;

}  // namespace vorbelle
