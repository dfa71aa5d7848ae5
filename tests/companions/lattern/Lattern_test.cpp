// The update checker run as the builder runs it: a separate process, with its own registry
// folder and data folder, talking to test servers on 127.0.0.1. The program writes the boxes
// it would show and the pages it would open to two logs instead of showing them.
#include "companions/lattern/Lattern.h"
#include "companions/lattern/UpdateInfo.h"

#include "TestSupport.h"
#include "companions/lattern/HttpServer_support.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vm::lattern {
namespace {

using Server = vmtest::TTestHttpServer;
using Lines = std::vector<std::string>;

// A box: caption, flags, text. A shell request: Caption = its kind, Text = its target.
struct TLogLine {
  std::string Caption, Flags, Text;
};

// Splits a log into one record per line with tab-separated fields. A file that can't be opened
// gives an empty list, so a run that logged nothing reads as no boxes or no requests. A missing
// field becomes an empty string, because value() tolerates an index past the end.
std::vector<TLogLine> ReadLog(const std::string& path, bool shell)
{
  std::vector<TLogLine> log;
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly))
    return log;
  for (const auto& raw : f.readAll().split('\n')) {
    if (raw.isEmpty())
      continue;
    const auto parts = QString::fromUtf8(raw).split('\t');
    TLogLine l;
    l.Caption = parts.value(0).toStdString();
    l.Flags = shell ? "" : parts.value(1).toStdString();
    l.Text = parts.value(shell ? 1 : 2).toStdString();
    log.push_back(l);
  }
  return log;
}

std::string InfoReply(const Lines& lines)
{
  std::string body;
  for (const auto& l : lines)
    body += l + "\r\n";
  return Server::Ok(body);
}

class LatternProgram : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    // The test process uses the same registry folder that Run() hands to the program, so Set()
    // prepares what the program reads and Get() sees what it wrote.
    SetRegistryFolder(Path("reg"));
  }
  void TearDown() override { SetRegistryFolder(""); }

  std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
  void Set(const std::string& name, const std::string& value)
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(RegistryKey, true));
    r.WriteString(name, value);
  }
  std::string Get(const std::string& name) const
  {
    TRegistry r;
    // The marker keeps a key that doesn't exist apart from a value that is empty.
    return r.OpenKey(RegistryKey, false) ? r.ReadString(name) : "<no key>";
  }
  bool Has(const std::string& name) const
  {
    TRegistry r;
    return r.OpenKey(RegistryKey, false) && r.ValueExists(name);
  }
  std::string PageFile() const { return Path("data") + "/vistamor/" + PageFileName; }
  std::string Ports() const { return "127.0.0.1=" + std::to_string(Web.Port()); }

  // One run of the program; "ports" maps host names to test server ports. Gives the boxes.
  std::vector<TLogLine> Run(const std::string& ports, const std::string& answers = "")
  {
    // Both logs go first, so that a run which shows or opens nothing is not credited with the
    // records of the run before.
    QFile::remove(QString::fromStdString(Path("boxes")));
    QFile::remove(QString::fromStdString(Path("shell")));
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VISTAMOR_REGISTRY_DIR", QString::fromStdString(Path("reg")));
    env.insert("XDG_DATA_HOME", QString::fromStdString(Path("data")));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VISTAMOR_MESSAGEBOX_LOG", QString::fromStdString(Path("boxes")));
    env.insert("VISTAMOR_MESSAGEBOX_ANSWERS", QString::fromStdString(answers));
    env.insert("LATTERN_TEST_SHELL_LOG", QString::fromStdString(Path("shell")));
    env.insert("LATTERN_TEST_COUNTER_HOST", "127.0.0.1");
    env.insert("LATTERN_TEST_UPDATE_HOST", "127.0.0.1");
    env.insert("LATTERN_TEST_PORTS", QString::fromStdString(ports));
    env.insert("LATTERN_TEST_TIMING", "10,3,5000,10000");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(vmtest::TestProgramPath("Lattern.ovl")), {});
    // A timeout or a bad exit is recorded as a failure but doesn't end the function; the logs are
    // still read and returned.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    Opened = ReadLog(Path("shell"), true);
    return ReadLog(Path("boxes"), false);
  }

  // Sets up a check that is due and has no counter hit to send.
  void DueCheck(const std::string& currentVersion)
  {
    // HCP "1" marks the installation as already counted, so the requests a server sees come from
    // the update check alone. LastTest "0" is day 0, 30 December 1899, which is far more than 14
    // days back.
    Set("HCP", "1");
    Set("LastTest", "0");
    Set("CurrentVersion", currentVersion);
  }

  QTemporaryDir Dir;
  Server Web;
  std::vector<TLogLine> Opened; // shell requests of the last run
  const TLatternSettings Build = BuildSettings();
  const int Today = TodayDayNumber();
};

TEST_F(LatternProgram, CountsTheInstallationOnceAndSilently)
{
  // A check dated today is not due, so the request expected below can only be the counter hit.
  Set("LastTest", std::to_string(Today));
  // An unanswered hit is tried again at the next start.
  EXPECT_TRUE(Run("127.0.0.1=" + std::to_string(vmtest::UnusedLoopbackPort())).empty());
  // The connection was refused, so no mark is stored and the next run has to send the hit again.
  EXPECT_FALSE(Has("HCP"));

  EXPECT_TRUE(Run(Ports()).empty());
  EXPECT_EQ(Web.Requests(), Lines{"GET /HG?hc=w138&l=y&hb=" + Build.AccountCode + "&cd=1&n=Vers+" +
                                  Build.ProgramVersion});
  EXPECT_EQ(Get("HCP"), "1");
  // With HCP stored, a third run adds no request and the count stays at 1.
  Run(Ports());
  EXPECT_EQ(Web.Requests().size(), 1u);
}

TEST_F(LatternProgram, ChecksWhenMoreThanFourteenDaysHavePassed)
{
  Web.Serve(InfoFileRequest, InfoReply({"Revision Date: 1 May", "Current Version: 5.21"}));
  Set("HCP", "1");
  Set("CurrentVersion", "5.21");
  // The limit is exclusive: 14 days ago sends nothing and leaves LastTest alone, 15 days ago sends
  // one request and moves LastTest to today.
  for (const int daysAgo : {14, 15}) {
    // The server keeps its requests across runs, so each case measures the increase rather than
    // the total.
    const auto before = Web.Requests().size();
    Set("LastTest", std::to_string(Today - daysAgo));
    EXPECT_TRUE(Run(Ports()).empty());
    const bool checked = daysAgo > 14;
    EXPECT_EQ(Web.Requests().size(), before + (checked ? 1 : 0)) << daysAgo;
    EXPECT_EQ(Get("LastTest"), std::to_string(checked ? Today : Today - daysAgo)) << daysAgo;
  }
}

TEST_F(LatternProgram, KnownVersionIsReportedOnlyInAManualCheck)
{
  // Stored is the CurrentVersion value before the run and Announced the version the server
  // reports. The stored value "-1" asks for a manual check, which is the case that shows a box
  // although there is nothing newer.
  struct Case {
    std::string Stored, Announced;
    bool Box;
  } cases[] = {{"5.21", Build.ProgramVersion, false},
               {"7.5", "7.5", false}, // newer, but already announced once
               {"-1", Build.ProgramVersion, true}};
  for (const auto& c : cases) {
    Web.Serve(InfoFileRequest,
              InfoReply({"Revision Date: 1 May", "Current Version: " + c.Announced}));
    DueCheck(c.Stored);
    const auto log = Run(Ports());
    ASSERT_EQ(log.size(), c.Box ? 1u : 0u) << c.Stored;
    if (c.Box) {
      EXPECT_EQ(log[0].Caption, "Checking for Upgrade");
      EXPECT_EQ(log[0].Flags, std::to_string(MB_OK | MB_ICONINFORMATION));
      // The log holds a line break in a box text as a backslash and an r, which keeps each record
      // on one line; hence the doubled backslash here.
      EXPECT_EQ(log[0].Text, "Upgrade information received:\\rYou have the last version " +
                                 Build.ProgramVersion + " of Vistamor.");
    }
    // The announced version replaces the stored one in each case. For "-1" this also ends the
    // manual request, so the next check is an automatic one.
    EXPECT_EQ(Get("CurrentVersion"), c.Announced);
    EXPECT_EQ(Get("LastTest"), std::to_string(Today));
  }
  for (const auto& r : Web.Requests())
    EXPECT_EQ(r, InfoFileRequest); // no page was fetched
}

TEST_F(LatternProgram, NewerVersionWithCommaSavesThePageAndOffersIt)
{
  Web.Serve(InfoFileRequest, InfoReply({"Revision Date: 1 June 2004", "Current Version: 5,30"}));
  // The page mixes LF and CRLF, has a line ahead of <HTML> and an empty line inside, so the saved
  // copy shows what the program does with each of them.
  Web.Serve(DefaultPageRequest, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<!DOCTYPE>\n"
                                "<HTML><BODY>\nNew!\r\n\r\n</BODY></HTML>");
  DueCheck("5.21");
  const auto log = Run(Ports());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Caption, "New version of Vistamor");
  EXPECT_EQ(log[0].Flags, std::to_string(MB_YESNO | MB_ICONINFORMATION));
  EXPECT_EQ(log[0].Text, "Upgrade information received:\\rNew version 5,30 from 1 June 2004 is "
                         "available.\\r\\rDo you want to see more info?");
  // This run was given no answer for the Yes/No box, and the page is opened; the second run below
  // passes IDNO to get the other outcome.
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].Caption, "file");
  EXPECT_EQ(Opened[0].Text, PageFile());
  const auto page = vmtest::ReadFileBytes(PageFile());
  // The saved file starts at the <HTML> line, ends each line with CRLF and has lost the empty
  // line.
  EXPECT_EQ(std::string(page.begin(), page.end()), "<HTML><BODY>\r\nNew!\r\n</BODY></HTML>\r\n");
  EXPECT_EQ(Web.Requests(), (Lines{InfoFileRequest, DefaultPageRequest}));
  // The version is stored as it was announced, with its comma, not converted to a point.
  EXPECT_EQ(Get("CurrentVersion"), "5,30");

  // Answered No: nothing is opened; the version is now known and not announced again.
  DueCheck("5.21");
  EXPECT_EQ(Run(Ports(), std::to_string(IDNO)).size(), 1u);
  EXPECT_TRUE(Opened.empty());
  // Only the date is reset. The check runs again, but the stored "5,30" equals the announced
  // version, so no box appears.
  Set("LastTest", "0");
  EXPECT_TRUE(Run(Ports()).empty());
}

TEST_F(LatternProgram, PageOfferedIsTheSavedFileOrElseTheMakersPage)
{
  Web.Serve(InfoFileRequest, InfoReply({"Revision Date: d", "Current Version: 6.00"}));
  struct Case {
    // A reply without an <HTML> line still counts as a page and is saved as an empty file, which
    // is then offered. A connection closed without a byte saves no file, and the program falls
    // back to the address built into it.
    std::string PageReply; // "" : the server closes without a byte
    bool Saved;
  } cases[] = {{"HTTP/1.0 200 OK\r\n\r\nMoved elsewhere\r\n", true}, {"", false}};
  for (const auto& c : cases) {
    // Removes the page of the previous case, so that a file found afterwards was written by this
    // run.
    QFile::remove(QString::fromStdString(PageFile()));
    Web.Serve(DefaultPageRequest, c.PageReply);
    DueCheck("5.21");
    EXPECT_EQ(Run(Ports()).size(), 1u);
    ASSERT_EQ(Opened.size(), 1u);
    if (c.Saved) {
      EXPECT_EQ(Opened[0].Caption, "file");
      EXPECT_EQ(Opened[0].Text, PageFile());
      EXPECT_TRUE(vmtest::ReadFileBytes(PageFile()).empty());
    } else {
      EXPECT_EQ(Opened[0].Caption, "address");
      EXPECT_EQ(Opened[0].Text, Build.NewVersionPageAddress);
      EXPECT_FALSE(QFile::exists(QString::fromStdString(PageFile())));
    }
  }
}

TEST_F(LatternProgram, FailedManualCheckShowsTheErrorBoxNamingTheHost)
{
  // The version alone doesn't make the information valid: without a revision date the answer is
  // treated as an error, even though 5.21 is there to read.
  Web.Serve(InfoFileRequest, InfoReply({"Current Version: 5.21"})); // no "Revision Date:"
  struct Case {
    // False means that the connection is refused, true that the server answers with the incomplete
    // information above. Both end in the same box.
    bool Reachable;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    DueCheck("-1");
    // The stored VersionFixes value is the host the program asks, so the box must name "localhost"
    // and the port map needs an entry under that name.
    Set("VersionFixes", "localhost");
    const auto port = c.Reachable ? Web.Port() : vmtest::UnusedLoopbackPort();
    const auto log = Run("localhost=" + std::to_string(port));
    ASSERT_FALSE(log.empty());
    // The error box is expected last, and the test leaves open whether other boxes came before it.
    const auto& box = log.back();
    EXPECT_EQ(box.Caption, "Checking for Upgrade");
    EXPECT_EQ(box.Flags, std::to_string(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(box.Text, "The update information is not valid or the localhost server is not "
                        "responding.\\rPlease see the upgrade information at " +
                            Build.WebSiteAddress);
    // The "-1" is replaced even when the check fails, so the manual request doesn't repeat itself
    // at the next start.
    EXPECT_EQ(Get("CurrentVersion"), Build.ProgramVersion);
    // Only an answered check moves the date on.
    EXPECT_EQ(Get("LastTest"), c.Reachable ? std::to_string(Today) : "0");
  }
}

TEST_F(LatternProgram, RedirectLinesBeforeANewerVersionApplyToItsPage)
{
  Server other;
  Web.Serve(InfoFileRequest,
            InfoReply({"Revision Date: d", "Version Fixes: 127.0.0.1",
                       "Version Bugs: GET /v6/news.html", "Current Version: 6.0"}));
  other.Serve("GET /v6/news.html", Server::Ok("<HTML>six</HTML>"));
  DueCheck("5.21");
  Set("VersionFixes", "localhost");
  const auto ports =
      "localhost=" + std::to_string(Web.Port()) + ",127.0.0.1=" + std::to_string(other.Port());
  // Answering No changes nothing about the fetch: the page request has been sent to the second
  // server all the same.
  ASSERT_EQ(Run(ports, std::to_string(IDNO)).size(), 1u);
  EXPECT_EQ(Web.Requests(), Lines{InfoFileRequest});
  EXPECT_EQ(other.Requests(), Lines{"GET /v6/news.html"});
  // Both redirect values are stored, so they also hold for later runs.
  EXPECT_EQ(Get("VersionFixes"), "127.0.0.1");
  EXPECT_EQ(Get("VersionBugs"), "GET /v6/news.html");
}

TEST_F(LatternProgram, MalformedRedirectsAreIgnored)
{
  // The host contains a blank and a semicolon, and the request carries a protocol and a tab
  // followed by a header. Either one would let the information file put text of its own into what
  // the program sends.
  Web.Serve(InfoFileRequest,
            InfoReply({"Revision Date: d", "Version Fixes: evil host;x",
                       "Version Bugs: GET /x HTTP/1.1\tHost: y", "Current Version: 6.0"}));
  DueCheck("5.21");
  Set("VersionFixes", "localhost");
  Run("localhost=" + std::to_string(Web.Port()), std::to_string(IDNO));
  // Both requests reach the first server, the second one with the default page request, which
  // shows that neither redirect was used.
  EXPECT_EQ(Web.Requests(), (Lines{InfoFileRequest, DefaultPageRequest}));
  EXPECT_EQ(Get("VersionFixes"), "localhost");
  // The default request is what ends up stored, not the rejected text; the host keeps the value it
  // had before the run.
  EXPECT_EQ(Get("VersionBugs"), DefaultPageRequest);
}

} // namespace
} // namespace vm::lattern
