// Every hostile file is refused with the reader's own error (or, where the reader may keep what
// is within its limits, loaded and drawn), in a child process under a 3 GB address-space limit,
// and stays below 1 GB of memory.
#include "HostileFiles.h"

#include "platform/Streams.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace vmtest {
void PrintTo(const THostileCase& c, std::ostream* os)
{
  *os << c.FileName;
}
} // namespace vmtest

namespace {

std::string RunCommand(const std::string& command, int& status)
{
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buffer[512];
  while (p && fgets(buffer, sizeof buffer, p))
    out += buffer;
  status = p ? pclose(p) : -1;
  return out;
}

class HostileFile : public ::testing::TestWithParam<vmtest::THostileCase> {};

TEST_P(HostileFile, IsRefusedWithinBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit means nothing under the address sanitizer";
#endif
  const vmtest::THostileCase& c = GetParam();
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/" + c.FileName;
  vm::TMemoryStream(c.Make()).SaveToFile(path);

  int status = 0;
  const std::string out =
      RunCommand(std::string(HOSTILE_FILES_EXE) + " load '" + path + "'", status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader crashed:\n" << out;
  if (c.MayLoad && out.rfind("loaded", 0) == 0)
    SUCCEED();
  else
    EXPECT_EQ(out.rfind("refused: ", 0), 0u) << out;
  const std::size_t peak = out.find("peak_mb ");
  ASSERT_NE(peak, std::string::npos) << out;
  EXPECT_LT(std::stol(out.substr(peak + 8)), 1024) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFile, ::testing::ValuesIn(vmtest::HostileCases()),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : info.param.FileName)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

} // namespace
