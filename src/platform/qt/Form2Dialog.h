// Form2Dialog: the settings dialog on Qt, built from the Form2 control table.
//
// Caption, client size and every control's caption and pixel geometry come from
// Form2Table(). Fixed single border, no minimize or maximize button, the position
// the system gives new windows, the default typeface and size; labels are
// top-left aligned and wrap within their boxes. OK, Cancel, the close box (and
// Escape) all unload the dialog, and unloading ends the program.
#pragma once

#include <QDialog>
#include <functional>

namespace qs {

class Form2Dialog final : public QDialog {
 public:
  // onUnload ends the program (EndProcessNow in the program, a recorder in a test).
  explicit Form2Dialog(std::function<void()> onUnload);

  // Shows the dialog, not modal.
  void Form_Load();
  void Command1_Click();
  void Command2_Click();

 protected:
  // Every way of closing a QDialog ends here.
  void done(int result) override;

 private:
  void Form_Unload();

  std::function<void()> onUnload_;
  bool unloaded_ = false;
};

}  // namespace qs
