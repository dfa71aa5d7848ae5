/*
 * Checks the text, number, command-line, program-start and free-resources helpers against exact
 * results. Most tests only pass values in and compare; the program test works in a temporary
 * folder with a real child process, and the last one replaces a global query and must put it back.
 */
#include "engine/utils/Utils.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

using namespace vm;

TEST(Utils, TextRoutines)
{
  EXPECT_EQ(UpperCaseShort("abc xyz 1"), "ABC XYZ 1");
  // Accented letters move down by 32 as ASCII ones do, so 255 becomes 223, a sharp s, not the
  // capital Unicode assigns.
  EXPECT_EQ(UpperCaseShort("\xC3\xA0\xC3\xBF"), "\xC3\x80\xC3\x9F"); // 224 -> 192, 255 -> 223
  // Only spaces are trimmed: the tab stops the cut and stays.
  EXPECT_EQ(TrimRightBlanks("  a b \t  "), "  a b \t");
  EXPECT_EQ(TrimLeftBlanks("   a "), "a ");
  std::string src = "x,y,z";
  // The piece and its delimiter are removed from src; without a delimiter the whole text is taken
  // and src ends up empty.
  EXPECT_EQ(SplitAtDelimiter(',', src), "x");
  EXPECT_EQ(src, "y,z");
  src = "xyz";
  EXPECT_EQ(SplitAtDelimiter(',', src), "xyz");
  EXPECT_EQ(src, "");
  EXPECT_EQ(StripExtension("name"), "name");
  EXPECT_EQ(StripExtension("a.b.c"), "a.b");
  // A dot before the last slash of either kind belongs to a folder name, so nothing is cut.
  EXPECT_EQ(StripExtension("dir.x/file"), "dir.x/file");
  EXPECT_EQ(StripExtension("dir.x\\file"), "dir.x\\file");
  EXPECT_EQ(PadLeftWith('0', 4, "7"), "0007");
  EXPECT_EQ(PadLeftWith('0', 2, "1234"), "1234");
}

TEST(Utils, NumberConversions)
{
  struct Case {
    const char* Text;
    int32_t Value;
  };
  // Leading blanks are skipped and reading stops at the first character that does not fit, keeping
  // the value so far; "$" and "0x" switch to hexadecimal, so 1A gives 16 + 10 = 26.
  for (const Case& c : {Case{"  42", 42}, Case{"-17x", -17}, Case{"$ff", 255}, Case{"0x1A", 26},
                        Case{"abc", 0}, Case{"+8", 8}, Case{"12 34", 12}})
    EXPECT_EQ(ShortToInt(c.Text), c.Value) << c.Text;
  EXPECT_EQ(IntToShort(-5), "-5");
  EXPECT_DOUBLE_EQ(ShortToFloat("1,5"), ShortToFloat("1.5"));
  EXPECT_DOUBLE_EQ(ShortToFloat("5,30"), 5.30);
  EXPECT_DOUBLE_EQ(ShortToFloat("junk"), 0.0);
  EXPECT_EQ(FloatToShort(8, 2, 3.14159), "3.14");
  EXPECT_EQ(NumberToText(2.5), "2.50");
  EXPECT_EQ(NumberToText(3), "3");
  EXPECT_EQ(NumberToText(std::nan("")), "Error");
}

TEST(Utils, FormatByteSizeBoundaries)
{
  // A unit changes only above its limit: 1024 is still bytes, while 1025 / 1024 rounds to 1.0 KB.
  EXPECT_EQ(FormatByteSize(1024), "1024 bytes");
  EXPECT_EQ(FormatByteSize(1025), "1.0 KB");
  EXPECT_EQ(FormatByteSize(1048576), "1024.0 KB");
  EXPECT_EQ(FormatByteSize(1048577), "1.0 MB");
}

TEST(Utils, ReadBufferLineSplitsAndCutsLongLines)
{
  std::string text = "one\r\n\r\ntwo\nthree";
  text += "\n" + std::string(300, 'x') + "\r\nlast";
  const auto* buf = reinterpret_cast<const uint8_t*>(text.data());
  const int len = static_cast<int>(text.size());
  int i = 0;
  EXPECT_EQ(ReadBufferLine(buf, i, len), "one");
  // The empty line is skipped, so an empty result here means the end of the buffer.
  EXPECT_EQ(ReadBufferLine(buf, i, len), "two");
  EXPECT_EQ(ReadBufferLine(buf, i, len), "three");
  // Of the 300 characters 255 are returned and the other 45 are lost; they do not turn up as a
  // line of their own.
  EXPECT_EQ(ReadBufferLine(buf, i, len), std::string(255, 'x'));
  EXPECT_EQ(ReadBufferLine(buf, i, len), "last");
  EXPECT_EQ(i, len);
  EXPECT_EQ(ReadBufferLine(buf, i, len), "");
}

TEST(Utils, SplitCommandLineFollowsWindowsQuoting)
{
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine(R"("C:\Program Files\x.exe" a "b c" d\"e)"),
            (V{R"(C:\Program Files\x.exe)", "a", "b c", "d\"e"}));
  // Four backslashes before a quote give two, and the quote then opens a section of the same
  // argument; a doubled quote inside quotes gives one; backslashes with no quote after them stay
  // as they are.
  EXPECT_EQ(SplitCommandLine(R"(prog a\\\\"b c" "x""y" e\\f)"),
            (V{"prog", R"(a\\b c)", "x\"y", R"(e\\f)"}));
  EXPECT_EQ(SplitCommandLine("   "), V{});
}

TEST(Utils, RunProgramStartsDirectlyAndReportsFailures)
{
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  EXPECT_EQ(RunProgram("no-such-program-vistamor", ""), "File was not found.");
  EXPECT_EQ(RunProgram(d + "/missing", ""), "File was not found.");
  EXPECT_EQ(RunProgram(d + "/nofolder/missing", ""), "Path was not found.");
  EXPECT_EQ(RunProgram("true", d + "/nofolder"), "Path was not found.");
  {
    std::ofstream(d + "/plain.txt") << "not a program";
  }
  EXPECT_EQ(RunProgram(d + "/plain.txt", "").substr(0, 24), "Executable file was inva");

  // A real start: the child runs in the given folder, gets its arguments unsplit by any shell,
  // and the caller does not wait for it.
  const std::string script = d + "/rec.sh";
  {
    // The block closes the script before it is started; Linux refuses to execute a file still open
    // for writing.
    std::ofstream s(script);
    s << "#!/bin/sh\npwd > out.txt\nfor a in \"$@\"; do echo \"[$a]\" >> out.txt; done\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  EXPECT_EQ(RunProgram("\"" + script + "\" \"a b\" ;touch_x $(id)", d), "");
  const std::string out = d + "/out.txt";
  // The child writes its four lines in its own time: wait for the last one.
  auto lines = [&] {
    std::ifstream f(out);
    return std::count(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>(), '\n');
  };
  // Waits at most 1500 * 20 ms = 30 s, so a child that never writes fails the checks below instead
  // of hanging the test.
  for (int i = 0; i < 1500 && lines() < 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(out);
  std::string line1, line2, line3, line4;
  std::getline(in, line1);
  std::getline(in, line2);
  std::getline(in, line3);
  std::getline(in, line4);
  // The temporary folder may be reached through a symbolic link, so both spellings are resolved
  // before comparing.
  EXPECT_EQ(std::filesystem::canonical(line1), std::filesystem::canonical(d));
  EXPECT_EQ(line2, "[a b]");
  EXPECT_EQ(line3, "[;touch_x]");
  EXPECT_EQ(line4, "[$(id)]");
  EXPECT_EQ(RunProgramQuoted(d + "/missing program", ""), "File was not found.");
}

TEST(Utils, FreeResourcesProbeIsCachedForFiveCalls)
{
  int queries = 0;
  // Each real query returns one more than the last, so the value shows how many were made.
  SetFreeResourcesQueryForTests([&](int) { return 40 + ++queries; });
  EXPECT_EQ(FreeResourcesPercent(), 41);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(FreeResourcesPercent(), 41);
  EXPECT_EQ(FreeResourcesPercent(), 42); // the sixth call queries again
  SetFreeResourcesQueryForTests(nullptr);
  EXPECT_EQ(QueryFreeResources(0), 100);
  // The 42 cached a moment ago must not outlive the change of query.
  EXPECT_EQ(FreeResourcesPercent(), 100);
}
