#pragma once
// What the entries that draw or read pictures need once per process: a Qt application on the
// offscreen platform (and the dummy sound driver), and message boxes that are recorded instead
// of shown. Each call empties the record.
#include "platform/MessageBox.h"

#include <QGuiApplication>

#include <cstdlib>

namespace vmfuzz {

inline vm::TRecordingMessageBox& FuzzApplication()
{
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    new QGuiApplication(argc, argv);
  }
  static vm::TRecordingMessageBox boxes;
  static vm::TScopedMessageBoxHandler handler(&boxes);
  boxes.Shown.clear();
  return boxes;
}

} // namespace vmfuzz
