#pragma once

namespace vm {

// Results of the builder's modal dialogs and jobs (the framework's values): one definition, so
// a unit may use the message box and the progress dialog together.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

} // namespace vm
