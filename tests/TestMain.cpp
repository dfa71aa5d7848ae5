// Test entry: a QApplication on the offscreen platform, so that widget, font and painter tests
// run without a display, and no test ever talks to the real user's folders.
#include "TestSupport.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class TEndTestScope : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { vmtest::EndTestScope(); }
};

} // namespace

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TEndTestScope);
  return RUN_ALL_TESTS();
}
