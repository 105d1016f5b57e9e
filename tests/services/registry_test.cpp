// TRegistry on its Linux backing: the typed settings store and the autostart entries, as
// the settings switches use them. Every test works in a temporary config home.
#include "vcl/Registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/support/Child.h"
#include "tests/support/TempDir.h"
#include "vcl/testing/TestOutside.h"

using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::TempDir;
using testsupport::WriteFile;
using vcl::ERegistryException;
using vcl::TRegistry;

namespace {

const char* const kSettingsKey = "Software\\Zemblux\\DravenKel";
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    outside.configHome = dir / "config";
    std::filesystem::create_directories(outside.configHome);
  }

  std::string StoreFile() const { return outside.configHome + "/DravenKel/registry"; }
  std::string EntryFile(const std::string& name = "DravenKel") const {
    return outside.configHome + "/autostart/" + name + ".desktop";
  }

  // One operation, one registry object, as the settings handlers work.
  static std::unique_ptr<TRegistry> Open(const char* key, bool create = true) {
    auto reg = std::make_unique<TRegistry>();
    reg->RootKey = vcl::HKEY_CURRENT_USER;
    EXPECT_TRUE(reg->OpenKey(key, create)) << key;
    return reg;
  }

  TempDir dir;
  vcl::TestOutside outside;
};

TEST_F(RegistryTest, NeverUsedAccountHasTheKeyButNoValues) {
  EXPECT_FALSE(TRegistry().OpenKey(kSettingsKey, false));
  EXPECT_THROW(Open(kSettingsKey)->ReadInteger("AutoShutdown"), ERegistryException);
  EXPECT_EQ(Open(kRunKey)->ReadString("DravenKel"), "");

  EXPECT_TRUE(TRegistry().KeyExists(kSettingsKey));
  EXPECT_TRUE(TRegistry().KeyExists("Software\\Zemblux")) << "parents exist with their child";
  EXPECT_FALSE(Open(kSettingsKey)->ValueExists("AutoShutdown"));
  EXPECT_EQ(ReadFile(StoreFile()),
            "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\n");
  EXPECT_FALSE(std::filesystem::exists(outside.configHome + "/autostart"))
      << "reading the Run key creates nothing";
}

TEST_F(RegistryTest, IntegersRoundTripAndAreSeenByOtherObjects) {
  auto reader = Open(kSettingsKey);  // open before the write: every read goes to the store
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 5);
  EXPECT_EQ(reader->ReadInteger("AutoShutdown"), 5);
  EXPECT_EQ(reader->GetDataType("AutoShutdown"), vcl::rdInteger);

  Open(kSettingsKey)->WriteInteger("AutoShutdown", 1);
  Open(kSettingsKey)->WriteInteger("Negative", -2);
  EXPECT_EQ(reader->ReadInteger("AutoShutdown"), 1);
  EXPECT_EQ(reader->ReadInteger("Negative"), -2);
  EXPECT_THROW(reader->ReadString("AutoShutdown"), ERegistryException) << "not a string";
  EXPECT_EQ(ReadFile(StoreFile()),
            "DravenKelRegistry 1\n"
            "key \"Software\\\\Zemblux\\\\DravenKel\"\n"
            "dword \"AutoShutdown\" 1\n"
            "dword \"Negative\" 4294967294\n");
}

TEST_F(RegistryTest, StringWhereAnIntegerIsExpectedRaisesAndStaysUntouched) {
  Open(kSettingsKey)->WriteString("AutoShutdown", "1");
  const auto before = ReadFile(StoreFile());
  EXPECT_THROW(Open(kSettingsKey)->ReadInteger("AutoShutdown"), ERegistryException);
  EXPECT_EQ(Open(kSettingsKey)->ReadString("AutoShutdown"), "1");
  EXPECT_EQ(Open(kSettingsKey)->GetDataType("AutoShutdown"), vcl::rdString);
  EXPECT_EQ(ReadFile(StoreFile()), before);

  Open(kSettingsKey)->WriteExpandString("Cache", "$HOME/x");
  EXPECT_EQ(Open(kSettingsKey)->ReadString("Cache"), "$HOME/x") << "expandable strings read too";
  EXPECT_THROW(Open(kSettingsKey)->ReadInteger("Cache"), ERegistryException);
}

TEST_F(RegistryTest, DeleteValueReportsWhetherSomethingWasThere) {
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 1);
  EXPECT_TRUE(Open(kSettingsKey)->DeleteValue("autoshutdown"));
  EXPECT_FALSE(Open(kSettingsKey)->DeleteValue("AutoShutdown"));
  EXPECT_FALSE(Open(kSettingsKey)->ValueExists("AutoShutdown"));
  EXPECT_TRUE(TRegistry().KeyExists(kSettingsKey)) << "the key stays";
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 7);
  EXPECT_EQ(Open("\\SOFTWARE\\zemblux\\\\dravenkel\\")->ReadInteger("AUTOSHUTDOWN"), 7);
  Open("software\\zemblux\\dravenkel")->WriteInteger("autoshutdown", 8);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software", false));
  ASSERT_TRUE(reg.OpenKey("Zemblux\\DravenKel", false)) << "relative to the open key";
  EXPECT_EQ(reg.CurrentPath(), "Software\\Zemblux\\DravenKel");
  EXPECT_EQ(reg.ReadInteger("AutoShutdown"), 8);
  EXPECT_NE(ReadFile(StoreFile())
                ->find("key \"Software\\\\Zemblux\\\\DravenKel\"\n"
                       "dword \"AutoShutdown\" 8\n"),
            std::string::npos);
}

TEST_F(RegistryTest, OperationsWithoutAnOpenKeyOrTheRightsFailAsDocumented) {
  TRegistry closed;
  EXPECT_THROW(closed.ReadInteger("x"), ERegistryException);
  EXPECT_THROW(closed.ReadString("x"), ERegistryException);
  EXPECT_THROW(closed.WriteInteger("x", 1), ERegistryException);
  EXPECT_THROW(closed.WriteString("x", "y"), ERegistryException);
  EXPECT_FALSE(closed.DeleteValue("x"));

  TRegistry machine;
  machine.RootKey = vcl::HKEY_LOCAL_MACHINE;
  EXPECT_FALSE(machine.OpenKey(kSettingsKey, true)) << "only the current user's hive exists";

  Open(kSettingsKey)->WriteInteger("AutoShutdown", 1);
  TRegistry readOnly(vcl::KEY_READ);
  ASSERT_TRUE(readOnly.OpenKey(kSettingsKey, false));
  EXPECT_EQ(readOnly.ReadInteger("AutoShutdown"), 1);
  EXPECT_THROW(readOnly.WriteInteger("AutoShutdown", 0), ERegistryException);
  EXPECT_FALSE(readOnly.DeleteValue("AutoShutdown"));

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
  reg.CloseKey();
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_THROW(reg.ReadInteger("AutoShutdown"), ERegistryException);
}

TEST_F(RegistryTest, StoreKeepsEveryByteOfNamesAndTexts) {
  std::string allBytes;
  for (int c = 0; c < 256; ++c) allBytes += char(c);
  const std::string oddName = "name with \"quotes\", \\ and\na line break";
  Open(kSettingsKey)->WriteString(oddName, allBytes);
  Open("Key \"with\"\tcontrol\x01")->WriteString("", "default value");

  EXPECT_EQ(Open(kSettingsKey)->ReadString(oddName), allBytes);
  EXPECT_EQ(Open("Key \"with\"\tcontrol\x01")->ReadString(""), "default value");
  const std::string text = *ReadFile(StoreFile());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << "one record a line:\n" << text;
}

TEST_F(RegistryTest, HandWrittenStoreIsRead) {
  std::filesystem::create_directories(outside.configHome + "/DravenKel");
  WriteFile(StoreFile(),
            "DravenKelRegistry 1\r\n"
            "# written by hand\n"
            "\n"
            "key \"software\\\\zemblux\\\\dravenkel\"\r\n"
            "  dword\t\"AutoShutdown\"   4294967295\n"
            "sz \"Path\" \"/opt/a\\x20b/\\\"q\\\"\"\n"
            "key \"Software\\\\Zemblux\\\\DravenKel\"\n"
            "dword \"autoshutdown\" 5");  // the same key again, no final line end
  auto reg = Open(kSettingsKey, false);
  EXPECT_EQ(reg->ReadInteger("AutoShutdown"), 5) << "the later value of a name wins";
  EXPECT_EQ(reg->ReadString("Path"), "/opt/a b/\"q\"");
}

TEST_F(RegistryTest, DamagedStoreReadsAsEmptyAndTheNextWriteMakesItSound) {
  const std::string damaged[] = {
      "",
      std::string("\x7f"
                  "ELF\0\0\x01\x02 binary garbage",
                  24),
      "DravenKelRegistry 2\nkey \"Software\"\n",                               // unknown version
      "key \"Software\\\\Zemblux\\\\DravenKel\"\ndword \"AutoShutdown\" 1\n",  // no header
      "DravenKelRegistry 1\ndword \"AutoShutdown\" 1\n",  // value before any key
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\ndword \"AutoShutdown\" "
      "4294967296\n",
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\ndword \"AutoShutdown\" -1\n",
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\nsz \"A\" \"unterminated\n",
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\nsz \"A\" \"bad \\q "
      "escape\"\n",
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\nsz \"A\" \"x\" trailing\n",
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\nbinary \"A\" 00ff\n",
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\nsz \"A\" \"raw\ttab\"\n",
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\nsz \"A\" \"\\x4\"\n",
  };
  for (const std::string& content : damaged) {
    SCOPED_TRACE(testing::PrintToString(content));
    std::filesystem::remove_all(outside.configHome);
    std::filesystem::create_directories(outside.configHome + "/DravenKel");
    WriteFile(StoreFile(), content);

    EXPECT_FALSE(TRegistry().KeyExists(kSettingsKey));
    auto reg = Open(kSettingsKey);  // creating the key replaces the damaged file
    EXPECT_THROW(reg->ReadInteger("AutoShutdown"), ERegistryException);
    EXPECT_EQ(reg->ReadString("A"), "");
    reg->WriteInteger("AutoShutdown", 1);
    EXPECT_EQ(Open(kSettingsKey)->ReadInteger("AutoShutdown"), 1);
    EXPECT_EQ(ReadFile(StoreFile()),
              "DravenKelRegistry 1\n"
              "key \"Software\\\\Zemblux\\\\DravenKel\"\n"
              "dword \"AutoShutdown\" 1\n");
    EXPECT_EQ(ReadFile(StoreFile() + ".damaged"), content) << "the damaged file is kept aside";
  }
}

TEST_F(RegistryTest, StoreThatIsNoFileReadsAsEmpty) {
  std::filesystem::create_directories(StoreFile() + "/oops");  // a folder where the file goes
  EXPECT_EQ(Open(kSettingsKey)->ReadString("A"), "");
  Open(kSettingsKey)->WriteString("A", "b");
  EXPECT_EQ(Open(kSettingsKey)->ReadString("A"), "b");
}

// A crash while the store is being replaced leaves the old or the new content, never a mix:
// a child that keeps rewriting a large value is killed at moments spread over its writes.
TEST_F(RegistryTest, KillingAWriterLeavesTheOldOrTheNewStore) {
  const std::string a(20000, 'a'), b(20000, 'b');
  Open(kSettingsKey)->WriteString("Big", a);
  for (int round = 0; round < 30; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) {
        TRegistry reg;
        if (reg.OpenKey(kSettingsKey, true)) reg.WriteString("Big", i % 2 ? a : b);
      }
    }
    usleep(useconds_t(500 + round * 300));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string value = Open(kSettingsKey)->ReadString("Big");
    EXPECT_TRUE(value == a || value == b) << "round " << round << ": " << value.size() << " bytes";
  }
}

// A store that cannot be written: the writes raise, the reads still give the last values
// that were stored, and nothing on disk changes.
TEST_F(RegistryTest, UnwritableStoreRaisesOnWritesAndKeepsReading) {
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 1);
  Open(kRunKey)->WriteString("DravenKel", "/opt/old/Dravenkel");
  const auto store = ReadFile(StoreFile());
  const auto entry = ReadFile(EntryFile());

  auto attempt = [&] {
    std::string report;
    auto note = [&](const char* what, auto&& op) {
      try {
        op();
        report += std::string(what) + " ok; ";
      } catch (const ERegistryException&) {
        report += std::string(what) + " raised; ";
      }
    };
    note("WriteInteger", [] { Open(kSettingsKey)->WriteInteger("AutoShutdown", 0); });
    note("WriteString", [] { Open(kSettingsKey)->WriteString("New", std::string(100, 'x')); });
    note("WriteEntry", [] { Open(kRunKey)->WriteString("DravenKel", "/opt/new/Dravenkel"); });
    report += "new key " + std::to_string(TRegistry().OpenKey("Software\\Other", true)) + "; ";
    report += "read " + std::to_string(Open(kSettingsKey)->ReadInteger("AutoShutdown")) + " " +
              Open(kRunKey)->ReadString("DravenKel");
    return report;
  };
  const std::string expected =
      "WriteInteger raised; WriteString raised; WriteEntry raised; new key 0; "
      "read 1 /opt/old/Dravenkel";

  // Read-only folders, as an ordinary user sees them (root ignores permission bits).
  chmod((outside.configHome + "/DravenKel").c_str(), 0500);
  chmod((outside.configHome + "/autostart").c_str(), 0500);
  EXPECT_EQ(RunInChild(attempt, /*unprivileged=*/true, dir.path()), expected);
  chmod((outside.configHome + "/DravenKel").c_str(), 0700);
  chmod((outside.configHome + "/autostart").c_str(), 0700);

  // A full disk: no file may grow past one byte.
  EXPECT_EQ(RunInChild([&] {
              signal(SIGXFSZ, SIG_IGN);
              rlimit limit{1, 1};
              setrlimit(RLIMIT_FSIZE, &limit);
              return attempt();
            }),
            expected);

  EXPECT_EQ(ReadFile(StoreFile()), store);
  EXPECT_EQ(ReadFile(EntryFile()), entry);
  for (auto& e : std::filesystem::directory_iterator(outside.configHome + "/DravenKel"))
    EXPECT_EQ(e.path().filename(), "registry") << "no temporary file is left behind";
}

TEST_F(RegistryTest, NoConfigHomeMeansNoSettings) {
  outside.configHome = "";
  EXPECT_FALSE(TRegistry().OpenKey(kSettingsKey, true));
  outside.configHome = "relative/config";
  EXPECT_FALSE(TRegistry().OpenKey(kRunKey, true));
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

}  // namespace
