/*
 * Checks the text rules behind the update check without a network or a separate process. The cases
 * follow the path of a reply: it is cut into lines, the lines are sorted by label, and the
 * version, host and page request found in them are judged before use. The last tests cover cutting
 * the page out of a reply and the day numbers used to date a check.
 */
#include "companions/lattern/UpdateInfo.h"

#include <QDate>
#include <gtest/gtest.h>

namespace vm::lattern {
namespace {

// ReadBufferLine moves index past the line and its line break; the loop relies on that to reach
// the end of the text.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::size_t index = 0;
  while (index < text.size())
    lines.push_back(ReadBufferLine(text.data(), index, text.size()));
  return lines;
}

TEST(UpdateInfo, LinesEndAtAnyRunOfCrAndLf)
{
  using V = std::vector<std::string>;
  // The run "\n\n\r" counts as a single break, so it yields no empty lines between "b" and "c".
  EXPECT_EQ(Lines("a\r\nb\n\n\rc"), (V{"a", "b", "c"}));
  // A break at the very start gives one empty line, while a break at the end adds none.
  EXPECT_EQ(Lines("\r\nx\r"), (V{"", "x"}));
  EXPECT_EQ(Lines(std::string(300, 'y')), V{std::string(300, 'y')}); // long lines stay whole
}

TEST(UpdateInfo, ValueIsTextAfterFirstColonBlank)
{
  struct Case {
    const char* Line;
    TInfoLine Kind;
    const char* Value;
  } cases[] = {
      {"Revision Date: 12 May 2003", TInfoLine::RevisionDate, "12 May 2003"},
      {"Current Version: 5,30", TInfoLine::CurrentVersion, "5,30"},
      {"Version Fixes:update.example", TInfoLine::VersionFixes, ""},
      {"Version Bugs: GET /a: b", TInfoLine::VersionBugs, "GET /a: b"},
      {"current version: 9.0", TInfoLine::Other, ""},
      {" Current Version: 9.0", TInfoLine::Other, ""},
  };
  // The label must match in case and stand at the start of the line. Without a blank after the
  // colon the kind is still recognised but the value is empty, and a later ": " belongs to the
  // value.
  for (const auto& c : cases) {
    const auto e = ClassifyInfoLine(c.Line);
    EXPECT_EQ(e.Kind, c.Kind) << c.Line;
    EXPECT_EQ(e.Value, c.Value) << c.Line;
  }
}

TEST(UpdateInfo, VersionComparisonAcceptsCommaAndRejectsJunk)
{
  EXPECT_TRUE(IsNewerVersion("5,30", "5.21"));
  // Versions compare as decimal numbers, not part by part: 5.3 is 5.30 and so above 5.21, although
  // 3 is less than 21.
  EXPECT_TRUE(IsNewerVersion("5.3", "5.21"));
  EXPECT_FALSE(IsNewerVersion("5.21", "5.21"));
  EXPECT_FALSE(IsNewerVersion("5,21", "5.21"));
  EXPECT_FALSE(IsNewerVersion("5.20", "5.21"));
  EXPECT_FALSE(IsNewerVersion("", "5.21"));
  EXPECT_FALSE(IsNewerVersion("6.0 beta", "5.21"));
  // Number parsers commonly take an exponent, and the words below as well, so these forms have to
  // be refused explicitly.
  EXPECT_FALSE(IsNewerVersion("1e9", "5.21"));
  for (const char* notANumber : {"inf", "INF", "infinity", "nan", "-nan", "-inf"})
    EXPECT_FALSE(IsNewerVersion(notANumber, "5.21")) << notANumber;
}

TEST(UpdateInfo, OnlyPlainHostsAndPageRequestsAreAccepted)
{
  for (const char* good : {"update.example.com", "localhost", "127.0.0.1", "a-b.c9.de"})
    EXPECT_TRUE(IsValidHostName(good)) << good;
  for (const char* bad :
       {"", "a b", "-a.com", "a..com", "a.com:80", "a/b", "1.2.3", "x_y.com", "http://a.com"})
    EXPECT_FALSE(IsValidHostName(bad)) << bad;
  // A DNS label may have at most 63 characters; this one has 64.
  EXPECT_FALSE(IsValidHostName(std::string(64, 'a') + ".com"));

  for (const char* good : {"GET /", "GET /orvane/vistamor_new1.html", "GET /a?b=c&d"})
    EXPECT_TRUE(IsValidPageRequest(good)) << good;
  for (const char* bad : {"", "GET", "GET a", "POST /a", "GET /a b", "GET /a HTTP/1.1", "GET /a\tb",
                          "GET /a\x01", "get /a"})
    EXPECT_FALSE(IsValidPageRequest(bad)) << bad;
}

TEST(UpdateInfo, PageStartsAtFirstHtmlLine)
{
  // The <html> in the header must not start the page. The line that does is kept whole, with "pre
  // " in front of the tag.
  const std::string reply = "HTTP/1.0 200 OK\r\nX: <html>\r\n\r\npre <HTML>\n<BODY>\r\n\r\n</HTML>";
  EXPECT_EQ(ExtractPage(reply.data(), reply.size()), "pre <HTML>\r\n<BODY>\r\n</HTML>\r\n");
  const std::string plain = "HTTP/1.0 200 OK\r\n\r\nno page here";
  EXPECT_EQ(ExtractPage(plain.data(), plain.size()), "");
}

TEST(UpdateInfo, DayNumbersCountFromEndOf1899)
{
  EXPECT_EQ(DayNumber(QDate(1899, 12, 30)), 0);
  // 31 December 1899 is day 1, which makes New Year's Day 1900 day 2.
  EXPECT_EQ(DayNumber(QDate(1900, 1, 1)), 2);
  EXPECT_EQ(DayNumber(QDate(2000, 1, 1)), 36526);
}

} // namespace
} // namespace vm::lattern
