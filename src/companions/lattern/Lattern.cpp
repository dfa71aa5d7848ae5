/*
 * Counts an installation once, then looks for a newer program version at intervals of more than 14
 * days and offers the user a page about it. RunLattern drives both steps with one network worker
 * and one registry-backed state. The state is read once at the start; later results are written
 * straight to the registry for the next run. The update check reads the information file line by
 * line and acts on each line as it comes, so the order of lines in that file matters.
 */
#include "companions/lattern/Lattern.h"

#include "companions/lattern/UpdateInfo.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Streams.h"

#include <QDir>
#include <QStandardPaths>
#include <charconv>

#ifndef LATTERN_COUNTER_HOST
#error "the build settings of the update checker are missing"
#endif

namespace vm::lattern {

namespace {

const std::string CheckCaption = "Checking for Upgrade";

// Whole decimal text, as the builder stores integers; anything else gives the default.
int TextToInt(const std::string& text, int fallback)
{
  int value = 0;
  // from_chars stops at the first character it cannot use, so the end pointer must be checked too:
  // "12x" and " 5" give the fallback, as does a number too large for int, while "-1" gives -1.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) ? value
                                                                                      : fallback;
}

// As the builder reads booleans: any whole number, 0 meaning false.
bool TextToBool(const std::string& text, bool fallback)
{
  return TextToInt(text, fallback ? 1 : 0) != 0;
}

// The registry values the run works with; written back only where the key could be opened.
class TCheckerState {
public:
  explicit TCheckerState(const TLatternSettings& settings)
  {
    Open = Registry.OpenKey(RegistryKey, true);
    UpdateHost = settings.UpdateHost;
    PageRequest = DefaultPageRequest;
    // Without the key the defaults stand: the hit counts as not yet made and LastTest is 0. Write
    // then does nothing, so the next run starts from the same point.
    if (!Open)
      return;
    HitCounted = TextToBool(Registry.ReadString("HCP"), false);
    LastTest = TextToInt(Registry.ReadString("LastTest"), 0);
    CurrentVersion = Registry.ReadString("CurrentVersion");
    // Values an older run stored unchecked are not trusted either.
    if (const auto host = Registry.ReadString("VersionFixes"); IsValidHostName(host))
      UpdateHost = host;
    if (const auto page = Registry.ReadString("VersionBugs"); IsValidPageRequest(page))
      PageRequest = page;
  }

  void Write(const std::string& name, const std::string& value)
  {
    if (Open)
      Registry.WriteString(name, value);
  }

  bool HitCounted = false;
  int LastTest = 0;
  std::string CurrentVersion;
  std::string UpdateHost;
  std::string PageRequest;

private:
  TRegistry Registry;
  bool Open = false;
};

class TUpdateCheck {
public:
  // Settings, worker and state are held by reference and must outlive the check. StartVersion is
  // the version stored before this run.
  TUpdateCheck(const TLatternSettings& settings, TRegCounter& worker, TCheckerState& state)
      : Settings(settings), Worker(worker), State(state), StartVersion(state.CurrentVersion)
  {
  }

  void Run()
  {
    // A stored version of "-1" marks a manual check, in which the user is also told that there is
    // nothing new or that the check failed. Other runs stay silent in those cases.
    const bool manual = StartVersion == "-1";
    const bool arrived = Worker.Request(State.UpdateHost, InfoFileRequest);
    bool valid = false;
    if (arrived) {
      // The page request reuses the worker, so the information file is kept apart.
      const std::string reply = Worker.Reply();
      std::size_t index = 0;
      while (index < reply.size()) {
        const auto entry = ClassifyInfoLine(ReadBufferLine(reply.data(), index, reply.size()));
        switch (entry.Kind) {
        // This line alone makes the file valid. It has to precede the CurrentVersion line, whose
        // message shows the date at once; likewise, a host or page line further down is saved but
        // comes too late for this run's page request.
        case TInfoLine::RevisionDate:
          RevisionDate = entry.Value;
          valid = true;
          break;
        case TInfoLine::CurrentVersion:
          CurrentVersionLine(entry.Value, manual);
          break;
        case TInfoLine::VersionFixes:
          if (IsValidHostName(entry.Value))
            State.UpdateHost = entry.Value;
          break;
        case TInfoLine::VersionBugs:
          if (IsValidPageRequest(entry.Value))
            State.PageRequest = entry.Value;
          break;
        case TInfoLine::Other:
          break;
        }
      }
      // Written for any reply that arrived, valid or not. With no reply the old day stays, so the
      // next run tries again instead of waiting.
      State.Write("LastTest", std::to_string(TodayDayNumber()));
      State.Write("VersionFixes", State.UpdateHost);
      State.Write("VersionBugs", State.PageRequest);
    }
    if (manual && (!arrived || !valid)) {
      // Replaces the "-1" marker, so the next run is not taken for a manual one.
      State.Write("CurrentVersion", Settings.ProgramVersion);
      MessageBox("The update information is not valid or the " + State.UpdateHost +
                     " server is not responding.\rPlease see the upgrade information at " +
                     Settings.WebSiteAddress,
                 CheckCaption, MB_OK | MB_ICONSTOP);
    }
  }

private:
  void CurrentVersionLine(const std::string& value, bool manual)
  {
    // A version is announced once: with "5.1" stored, another "5.1" in the file is passed over. In
    // a manual check "-1" is stored, so the same version is offered again.
    if (value != StartVersion && IsNewerVersion(value, Settings.ProgramVersion))
      NewerVersion(value);
    else if (manual)
      MessageBox("Upgrade information received:\rYou have the last version " +
                     Settings.ProgramVersion + " of Vistamor.",
                 CheckCaption, MB_OK | MB_ICONINFORMATION);
    // Stored whatever the user answered, so a "No" also silences this version in automatic checks.
    State.Write("CurrentVersion", value);
  }

  void NewerVersion(const std::string& value)
  {
    std::string savedPage;
    // The page is fetched before the question is asked. savedPage stays empty if the request
    // fails, there is no data folder or the write throws, and the web address is opened instead.
    if (Worker.Request(State.UpdateHost, State.PageRequest) && !Settings.DataFolder.empty()) {
      const std::string reply = Worker.Reply();
      const std::string page = ExtractPage(reply.data(), reply.size());
      const std::string path = Settings.DataFolder + "/" + PageFileName;
      try {
        QDir().mkpath(QString::fromStdString(Settings.DataFolder));
        WriteWholeFileAtomic(path, page.data(), static_cast<int64_t>(page.size()));
        savedPage = path;
      } catch (const std::exception&) {
        // Unwritable data folder: the maker's page is offered instead.
      }
    }
    const int answer =
        MessageBox("Upgrade information received:\rNew version " + value + " from " + RevisionDate +
                       " is available.\r\rDo you want to see more info?",
                   "New version of Vistamor", MB_YESNO | MB_ICONINFORMATION);
    if (answer != IDYES)
      return;
    OpenWithShell(savedPage.empty() ? Settings.NewVersionPageAddress : savedPage);
  }

  const TLatternSettings& Settings;
  TRegCounter& Worker;
  TCheckerState& State;
  const std::string StartVersion;
  std::string RevisionDate;
};

} // namespace

TLatternSettings BuildSettings()
{
  TLatternSettings s;
  s.CounterHost = LATTERN_COUNTER_HOST;
  s.UpdateHost = LATTERN_UPDATE_HOST;
  s.NewVersionPageAddress = LATTERN_NEW_VERSION_PAGE;
  s.WebSiteAddress = LATTERN_WEB_SITE;
  s.AccountCode = LATTERN_ACCOUNT_CODE;
  s.ProgramVersion = LATTERN_VERSION;
  // No data folder (no home): the maker's page is offered instead of a saved one.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty())
    s.DataFolder = data.toStdString() + "/vistamor";
  return s;
}

std::string CounterRequest(const TLatternSettings& settings)
{
  // Code and version go in without escaping, so both must already suit a URL query. Code "AB1" and
  // version "5.0" end the request in "hb=AB1&cd=1&n=Vers+5.0".
  return "GET /HG?hc=w138&l=y&hb=" + settings.AccountCode + "&cd=1&n=Vers+" +
         settings.ProgramVersion;
}

void RunLattern(const TLatternSettings& settings)
{
  TRegCounter worker(settings.Timing);
  TCheckerState state(settings);

  // Counted once per installation, silently.
  if (!state.HitCounted && worker.Request(settings.CounterHost, CounterRequest(settings)))
    state.Write("HCP", "1");

  // Widened to 64 bits so that a huge stored day cannot overflow. With LastTest 1000 the check is
  // next due on day 1015. The "-1" marker does not bypass this test.
  if (int64_t{state.LastTest} + 14 < TodayDayNumber()) {
    TUpdateCheck check(settings, worker, state);
    check.Run();
  }
}

} // namespace vm::lattern
