/*
 * Overwrites selected update checker settings from environment variables. Lists are split at
 * commas and numbers parsed strictly, so an unset variable or a malformed number leaves the
 * setting as it was.
 */
#include "programs/LatternSeams.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

namespace vmtest {

namespace {

int TextToInt(const std::string& text, int fallback)
{
  int value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number within int's range: "80x", "" and an overflowing value all
  // give the fallback.
  return (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) ? value
                                                                                      : fallback;
}

std::vector<std::string> SplitList(const std::string& text)
{
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound includes size(), so empty text yields one empty item and "a," yields "a" and "".
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return parts;
}

std::string Env(const char* name)
{
  const char* v = std::getenv(name);
  return v ? v : "";
}

} // namespace

void ApplyTestOverrides(vm::lattern::TLatternSettings& settings)
{
  if (const auto host = Env("LATTERN_TEST_COUNTER_HOST"); !host.empty())
    settings.CounterHost = host;
  if (const auto host = Env("LATTERN_TEST_UPDATE_HOST"); !host.empty())
    settings.UpdateHost = host;
  for (const auto& item : SplitList(Env("LATTERN_TEST_PORTS"))) {
    const auto eq = item.find('=');
    // An item without "=" becomes -1 and fails the range check, which also covers the empty item
    // of an unset variable.
    const int port = eq == std::string::npos ? -1 : TextToInt(item.substr(eq + 1), -1);
    if (port > 0 && port < 65536)
      settings.Timing.HostPorts[item.substr(0, eq)] = static_cast<uint16_t>(port);
  }
  const auto timing = SplitList(Env("LATTERN_TEST_TIMING"));
  // Anything but four fields is ignored as a whole. An empty field keeps its value: ",3,," changes
  // only ConnectAttempts.
  if (timing.size() == 4) {
    auto& t = settings.Timing;
    t.AttemptDelayMs = TextToInt(timing[0], t.AttemptDelayMs);
    t.ConnectAttempts = TextToInt(timing[1], t.ConnectAttempts);
    t.ReplyWaitMs = TextToInt(timing[2], t.ReplyWaitMs);
    t.RequestWaitMs = TextToInt(timing[3], t.RequestWaitMs);
  }
}

} // namespace vmtest
