#pragma once

// Small routines every deliverable uses: texts (at most 255 stored characters, as the
// length-prefixed strings they stand for), numbers, program launch with readable error texts,
// line reading from a byte buffer, a microsecond clock and the free-resources probe.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm {

// Characters 'a'..'z' and the Windows-1252 characters 224..255 are made upper case by
// subtracting 32; everything else is kept.
std::string UpperCaseShort(const std::string& text);
std::string TrimRightBlanks(const std::string& text); // blanks (32) only
std::string TrimLeftBlanks(const std::string& text);
// Returns the text before the first delimiter and removes it and the delimiter from source;
// without a delimiter returns all of source and empties it. The result is cut to maxLength.
std::string SplitAtDelimiter(char delimiter, std::string& source, int maxLength = 255);

void InitPerfCounter();
// The high-resolution counter in microseconds, truncated to 32 bits.
int32_t MicrosecondsNow();

// Removes the extension (from the last '.' after the last folder separator on).
std::string StripExtension(const std::string& fileName);

std::string IntToShort(int32_t value);
// Leading blanks, optional sign, "$" or "0x" for hexadecimal; stops at the first character that
// does not fit and returns what was read so far.
int32_t ShortToInt(const std::string& text);
// Fixed-point text with the given width and decimals, leading blanks removed.
std::string FloatToShort(int width, int decimals, double number);
// '.' and ',' both count as the decimal separator.
double ShortToFloat(const std::string& text);
std::string PadLeftWith(char c, int width, const std::string& text);

// "1024 bytes", "1.0 KB", "1.0 MB".
std::string FormatByteSize(int32_t bytes);
// "2.50" with a fractional part, "3" without; "Error" when the number cannot be shown.
std::string NumberToText(double number);

// Reads one line from buffer starting at index (0-based); the line ends at CR or LF, and the
// run of CR and LF after it is skipped. index is left on the next line. A line over 255
// characters is cut at 255 and the rest of that line skipped.
std::string ReadBufferLine(const uint8_t* buffer, int& index, int length);

// Starts the program (enclosed in quotes: a path with blanks) / the command line, split by the
// Windows quoting rules, directly and without a shell, in folder when it is not empty (for the
// child only). Does not wait. Returns "" on success, else the text of the failure.
std::string RunProgramQuoted(const std::string& programPath, const std::string& folder);
std::string RunProgram(const std::string& commandLine, const std::string& folder);
// The Windows quoting rules: the program name up to the first blank or in quotes, then
// arguments where 2n backslashes before a quote give n and toggle quoting, 2n+1 give n and a
// literal quote, and "" inside quotes is a quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The text of a program-start result code below 32 ("File was not found." for 2 ...).
std::string ExecErrorText(int code);

// Percentage of free system resources: always 100 on this platform, which has no such limit.
int QueryFreeResources(int resourceType);
// The cached probe: one query serves up to five calls within 200 ms.
int FreeResourcesPercent(int ignored = 0);
// Tests replace the query (nullptr puts the real one back) and reset the cache.
void SetFreeResourcesQueryForTests(std::function<int(int)> query);

} // namespace vm
