/*
 * Builds the message box fully configured but not shown; the caller owns it and runs it.
 */
#include "platform/qt/PasswordMessage.h"

#include <QString>

#include "startup/Dispatch.h"

namespace qs {

std::unique_ptr<QMessageBox> MakePasswordMessage() {
  auto box = std::make_unique<QMessageBox>();
  box->setWindowTitle(QString::fromUtf8(kAppTitle.data(), static_cast<qsizetype>(kAppTitle.size())));
  box->setText(QString::fromUtf8(kPasswordMessage.data(), static_cast<qsizetype>(kPasswordMessage.size())));
  // Plain text keeps Qt from guessing that the message is rich text.
  box->setTextFormat(Qt::PlainText);
  box->setIcon(QMessageBox::NoIcon);
  box->setStandardButtons(QMessageBox::Ok);
  return box;
}

}  // namespace qs
