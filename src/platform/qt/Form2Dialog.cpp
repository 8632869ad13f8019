/*
 * Builds the dialog by walking the control table, then routes its closing to one callback. Either
 * command button calls close(), which for a visible QDialog goes through reject() to done(), the
 * same path the close box takes. done() lets QDialog finish first and only then unloads.
 */
#include "platform/qt/Form2Dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <utility>

#include "startup/Form2Table.h"

namespace qs {

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

Form2Dialog::Form2Dialog(std::function<void()> onUnload) : onUnload_(std::move(onUnload)) {
  const Form2Spec& form = Form2Table();
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(FromUtf8(form.Caption));
  setFixedSize(form.ClientWidth, form.ClientHeight);
  setSizeGripEnabled(false);

  for (const ControlSpec& control : form.Controls) {
    QWidget* widget = nullptr;
    if (control.Kind == ControlKind::Label) {
      auto* label = new QLabel(FromUtf8(control.Caption), this);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      widget = label;
    } else {
      auto* button = new QPushButton(FromUtf8(control.Caption), this);
      // The table's name decides the handler; a button with another name is created but does
      // nothing when clicked.
      if (control.Name == "Command1") connect(button, &QPushButton::clicked, this, [this] { Command1_Click(); });
      if (control.Name == "Command2") connect(button, &QPushButton::clicked, this, [this] { Command2_Click(); });
      widget = button;
    }
    widget->setObjectName(FromUtf8(control.Name));
    widget->setGeometry(control.Left, control.Top, control.Width, control.Height);
  }
}

void Form2Dialog::Form_Load() { show(); }

void Form2Dialog::Command1_Click() { close(); }

void Form2Dialog::Command2_Click() { close(); }

void Form2Dialog::done(int result) {
  QDialog::done(result);
  // Must come last: the callback may end the process and not return.
  Form_Unload();
}

void Form2Dialog::Form_Unload() {
  if (unloaded_) return;
  // Set before the callback, so reaching done() again, even from inside it, runs nothing twice.
  unloaded_ = true;
  if (onUnload_) onUnload_();
}

}  // namespace qs
