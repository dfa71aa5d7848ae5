#pragma once

#include "platform/MessageBox.h"

namespace vm {

// The system message box on QMessageBox; programs install it at start.
class TQtMessageBox : public IMessageBoxHandler {
public:
  int Show(const TMessageBoxRequest& request) override;
};

} // namespace vm
