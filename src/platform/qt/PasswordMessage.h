// The message for the password request: the text that passwords are not
// supported, one OK button, no icon, titled with the program's name.
#pragma once

#include <QMessageBox>
#include <memory>

namespace qs {

std::unique_ptr<QMessageBox> MakePasswordMessage();

}  // namespace qs
