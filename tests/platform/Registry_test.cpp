#include "platform/Registry.h"
#include "platform/SaveBeside.h"
#include "platform/Streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vm;

class RegistryTest : public testing::Test {
protected:
  void SetUp() override { SetRegistryFolder(Dir.path().toStdString()); }
  void TearDown() override { SetRegistryFolder(""); }
  QTemporaryDir Dir;
};

TEST_F(RegistryTest, KeysAndValuesPersistAcrossObjects)
{
  {
    TRegistry r;
    EXPECT_FALSE(r.OpenKey("SOFTWARE\\Orvane\\Vistamor", false));
    ASSERT_TRUE(r.OpenKey("SOFTWARE\\Orvane\\Vistamor", true));
    r.WriteString("LastTest", "12345");
    r.WriteInteger("Count", -7);
    ASSERT_TRUE(r.OpenKey("Fonts", true)); // relative to the open key
    r.WriteString("Name", "Arial");
  }
  TRegistry r;
  ASSERT_TRUE(r.OpenKey("software\\orvane\\VISTAMOR", false)); // case does not matter
  EXPECT_EQ(r.ReadString("lasttest"), "12345");
  EXPECT_EQ(r.ReadInteger("Count"), -7);
  EXPECT_EQ(r.ReadString("Missing"), "");
  EXPECT_FALSE(r.ReadInteger("LastTest").has_value());
  EXPECT_EQ(r.GetKeyNames(), std::vector<std::string>{"Fonts"});
  EXPECT_TRUE(r.KeyExists("\\SOFTWARE\\Orvane\\Vistamor\\Fonts"));

  // Hives are separate files.
  TRegistry lm(THive::LocalMachine);
  EXPECT_FALSE(lm.KeyExists("SOFTWARE\\Orvane"));
}

TEST_F(RegistryTest, DeleteKeyRemovesSubkeysOnly)
{
  TRegistry r;
  ASSERT_TRUE(r.CreateKey("A\\B\\C"));
  ASSERT_TRUE(r.CreateKey("A\\Bx"));
  EXPECT_TRUE(r.DeleteKey("A\\B"));
  EXPECT_FALSE(r.KeyExists("A\\B\\C"));
  EXPECT_TRUE(r.KeyExists("A\\Bx"));
  EXPECT_FALSE(r.DeleteKey("A\\B"));
  ASSERT_TRUE(r.OpenKey("A", false));
  r.WriteString("v", "1");
  EXPECT_TRUE(r.DeleteValue("V"));
  EXPECT_FALSE(r.ValueExists("v"));
}

TEST_F(RegistryTest, DamagedFileReadsAsEmptyAndIsReplaced)
{
  QFile f(Dir.filePath("HKEY_CURRENT_USER.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  f.close();
  TRegistry r;
  EXPECT_FALSE(r.KeyExists("X"));
  const QStringList aside = {QStringLiteral("HKEY_CURRENT_USER.json.damaged-*")};
  EXPECT_TRUE(QDir(Dir.path()).entryList(aside, QDir::Files).isEmpty()); // reading keeps it
  ASSERT_TRUE(r.OpenKey("X", true));
  r.WriteString("a", "b");
  EXPECT_EQ(r.ReadString("a"), "b");
  // The damaged file was kept, once, under a name with the time, before it was replaced.
  const QStringList kept = QDir(Dir.path()).entryList(aside, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  QFile old(Dir.filePath(kept.front()));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("{ not json"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.damaged-\\d{8}-\\d{6}$"))
                  .match(kept.front())
                  .hasMatch());
}

TEST_F(RegistryTest, BatchWritesAllValuesInOneWrite)
{
  TRegistryBatch batch;
  batch.CreateKey("A\\Empty");
  batch.WriteString("A", "s", "text");
  batch.WriteInteger("\\A\\B", "n", 5);
  // Nothing reaches the hive before the commit.
  EXPECT_FALSE(TRegistry().KeyExists("A"));
  ASSERT_TRUE(batch.Commit());
  TRegistry r;
  EXPECT_TRUE(r.KeyExists("A\\Empty"));
  ASSERT_TRUE(r.OpenKey("a", false));
  EXPECT_EQ(r.ReadString("S"), "text");
  ASSERT_TRUE(r.OpenKey("\\A\\B", false));
  EXPECT_EQ(r.ReadInteger("n"), 5);
  // A hive that cannot be written takes nothing.
  SetRegistryFolder(Dir.filePath("HKEY_CURRENT_USER.json/sub").toStdString());
  batch.WriteString("A", "s", "other");
  EXPECT_FALSE(batch.Commit());
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoValue)
{
  // Several writers at once, each in its own process, each adding its own values.
  std::vector<std::unique_ptr<QProcess>> procs;
  for (int p = 0; p < 4; ++p) {
    auto proc = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VISTAMOR_REGISTRY_DIR", Dir.path());
    env.insert("VM_REGISTRY_WRITER", QString::number(p));
    proc->setProcessEnvironment(env);
    proc->start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RegistryWriter.Child", "--gtest_also_run_disabled_tests"});
    procs.push_back(std::move(proc));
  }
  // A writer that failed or met a sanitizer report ends with a non-zero code.
  for (auto& p : procs) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  TRegistry r;
  ASSERT_TRUE(r.OpenKey("Shared", false));
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(r.ReadInteger("w" + std::to_string(p) + "_" + std::to_string(i)), i);
}

// Runs only as the child of the test above.
TEST(RegistryWriter, Child)
{
  const char* id = std::getenv("VM_REGISTRY_WRITER");
  if (!id)
    GTEST_SKIP() << "helper process only";
  TRegistry r;
  ASSERT_TRUE(r.OpenKey("Shared", true));
  for (int i = 0; i < 20; ++i)
    r.WriteInteger(std::string("w") + id + "_" + std::to_string(i), i);
}

// A value written only where absent fills a gap and never replaces what another program
// stored; leftovers of a killed writer go when the folder is first used, a running one's stay.
TEST_F(RegistryTest, BatchFillsGapsAndFirstUseSweepsLeftovers)
{
  const std::string folder = Dir.path().toStdString();
  const std::string live = CreateFileBeside(folder + "/HKEY_CURRENT_USER.json");
  const std::string liveName = live.substr(live.rfind('/') + 1);
  const std::string own = "." + std::to_string(::getpid()) + ".";
  const std::string machine = liveName.substr(0, liveName.rfind(own));
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string stale = folder + "/" + machine + "." + std::to_string(child) + ".1";
  WriteWholeFileAtomic(stale, "{}", 2);

  TRegistryBatch first;
  first.WriteString("K", "a", "1");
  ASSERT_TRUE(first.Commit());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(stale)));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(live)));

  TRegistryBatch second;
  second.WriteStringIfAbsent("K", "a", "2");
  second.WriteStringIfAbsent("K", "b", "3");
  second.WriteString("K", "c", "4");
  ASSERT_TRUE(second.Commit());
  TRegistry r;
  ASSERT_TRUE(r.OpenKey("K", false));
  EXPECT_EQ(r.ReadString("a"), "1");
  EXPECT_EQ(r.ReadString("b"), "3");
  EXPECT_EQ(r.ReadString("c"), "4");
  ::unlink(live.c_str());
}
