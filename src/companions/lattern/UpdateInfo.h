#pragma once

#include <cstddef>
#include <optional>
#include <string>

class QDate;

namespace vm::lattern {

// Reads one line from a byte buffer: the line ends at CR or LF, and any run of further CR and
// LF is skipped; index is left on the first character of the next line. Lines are not cut,
// since the saved page is written from them.
std::string ReadBufferLine(const char* buffer, std::size_t& index, std::size_t length);

// The lines of the update server's information file that carry a value.
enum class TInfoLine { Other, RevisionDate, CurrentVersion, VersionFixes, VersionBugs };
struct TInfoEntry {
  TInfoLine Kind = TInfoLine::Other;
  std::string Value; // the text after the first ": ", empty without one
};
TInfoEntry ClassifyInfoLine(const std::string& line);

// A version text as a finite number, with '.' or ',' as decimal separator; nullopt when it is
// none.
std::optional<double> VersionNumber(const std::string& text);
bool IsNewerVersion(const std::string& announced, const std::string& ownVersion);

// The reply is outside input that can redirect later checks, so only a plain host name or
// dotted address, and only a "GET /path" line without blanks or control characters, is kept.
bool IsValidHostName(const std::string& host);
bool IsValidPageRequest(const std::string& request);

// The page in a reply: every line from the first one that contains "<HTML>", each followed by
// CR LF; empty when there is no such line.
std::string ExtractPage(const char* reply, std::size_t length);

// Whole days since 30 December 1899.
int DayNumber(const QDate& date);
int TodayDayNumber();

} // namespace vm::lattern
