// TRegistry on its Linux backing: the typed settings store and the autostart entries, as
// the settings switches use them. Every test works in a temporary config home.
#include "vcl/Registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/support/Child.h"
#include "tests/support/TempDir.h"
#include "vcl/posix/RegistryStore.h"
#include "vcl/testing/TestOutside.h"

using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::TempDir;
using testsupport::WriteFile;
using vcl::ERegistryException;
using vcl::TRegistry;

namespace {

// Runs TRegistry against files in a temporary config home and checks both what it reads back and
// the exact bytes on disk. Settings keys share one text store, while the values of the Run key
// become separate autostart files. Most steps open a new registry object, so a value passes from
// one step to the next only through the disk. Several tests plant a store by hand, damaged or not,
// before opening it. Those about permissions, full disks and killed writers do the risky part in a
// child process.
const char* const kSettingsKey = "Software\\Zemblux\\DravenKel";
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The test framework builds a new fixture for each test, so each one starts with an empty config
// home and no store.
class RegistryTest : public ::testing::Test {
 protected:
  // Creates only the config home itself. A test that plants a store must first make the DravenKel
  // folder in it.
  RegistryTest() {
    outside.configHome = dir / "config";
    std::filesystem::create_directories(outside.configHome);
  }

  std::string StoreFile() const { return outside.configHome + "/DravenKel/registry"; }
  // Each value name under the Run key has its own file, named after the value.
  std::string EntryFile(const std::string& name = "DravenKel") const {
    return outside.configHome + "/autostart/" + name + ".desktop";
  }

  // One operation, one registry object, as the settings handlers work.
  static std::unique_ptr<TRegistry> Open(const char* key, bool create = true) {
    auto reg = std::make_unique<TRegistry>();
    reg->RootKey = vcl::HKEY_CURRENT_USER;
    // A fatal assertion cannot be used in a function that returns a value. After a failed open the
    // object is still returned, without a current key, and reading from it raises.
    EXPECT_TRUE(reg->OpenKey(key, create)) << key;
    return reg;
  }

  // Declared before the seam object, so the folder is destroyed after it.
  TempDir dir;
  vcl::TestOutside outside;
};

TEST_F(RegistryTest, NeverUsedAccountHasTheKeyButNoValues) {
  // Must come first: the next line creates the key, after which this open would succeed.
  EXPECT_FALSE(TRegistry().OpenKey(kSettingsKey, false));
  // A missing integer raises, whereas a missing string reads as an empty text. The key created by
  // the open remains although the read fails.
  EXPECT_THROW(Open(kSettingsKey)->ReadInteger("AutoShutdown"), ERegistryException);
  EXPECT_EQ(Open(kRunKey)->ReadString("DravenKel"), "");

  EXPECT_TRUE(TRegistry().KeyExists(kSettingsKey));
  EXPECT_TRUE(TRegistry().KeyExists("Software\\Zemblux")) << "parents exist with their child";
  EXPECT_FALSE(Open(kSettingsKey)->ValueExists("AutoShutdown"));
  // The store doubles each backslash and the literal doubles it again, so four here are one in the
  // key name. Only the full key has a record; its parent exists without one.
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
  // Integers are stored as unsigned 32-bit numbers, so -2 becomes 4294967296 - 2 = 4294967294. The
  // value written twice has one record, holding the last number.
  EXPECT_EQ(ReadFile(StoreFile()),
            "DravenKelRegistry 1\n"
            "key \"Software\\\\Zemblux\\\\DravenKel\"\n"
            "dword \"AutoShutdown\" 1\n"
            "dword \"Negative\" 4294967294\n");
}

TEST_F(RegistryTest, StringWhereAnIntegerIsExpectedRaisesAndStaysUntouched) {
  // The text looks like a number but keeps its string type; reading it as an integer raises
  // instead of converting it.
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
  // The name is found although its case differs from the one written. Deleting it a second time
  // returns false and does not raise.
  EXPECT_TRUE(Open(kSettingsKey)->DeleteValue("autoshutdown"));
  EXPECT_FALSE(Open(kSettingsKey)->DeleteValue("AutoShutdown"));
  EXPECT_FALSE(Open(kSettingsKey)->ValueExists("AutoShutdown"));
  EXPECT_TRUE(TRegistry().KeyExists(kSettingsKey)) << "the key stays";
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 7);
  // Leading, doubled and trailing backslashes are dropped and case is ignored. This open may
  // create keys, so a path taken for a different one would give a new key and the read would
  // raise.
  EXPECT_EQ(Open("\\SOFTWARE\\zemblux\\\\dravenkel\\")->ReadInteger("AUTOSHUTDOWN"), 7);
  Open("software\\zemblux\\dravenkel")->WriteInteger("autoshutdown", 8);

  TRegistry reg;
  // No record names this key alone; it can be opened because a stored key lies below it.
  ASSERT_TRUE(reg.OpenKey("Software", false));
  ASSERT_TRUE(reg.OpenKey("Zemblux\\DravenKel", false)) << "relative to the open key";
  EXPECT_EQ(reg.CurrentPath(), "Software\\Zemblux\\DravenKel");
  EXPECT_EQ(reg.ReadInteger("AutoShutdown"), 8);
  // The later write used lower case for both key and value, yet it changed the existing record and
  // left the first spelling in place.
  EXPECT_NE(ReadFile(StoreFile())
                ->find("key \"Software\\\\Zemblux\\\\DravenKel\"\n"
                       "dword \"AutoShutdown\" 8\n"),
            std::string::npos);
}

TEST_F(RegistryTest, OperationsWithoutAnOpenKeyOrTheRightsFailAsDocumented) {
  // Without an open key, reads and writes raise while a deletion just returns false.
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
  // The access right is given at construction. Opening and reading work, but a write raises and a
  // deletion returns false.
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
  // Includes the zero byte, the line break, the quote and the backslash, so the text must be
  // handled by length and escaped when stored.
  for (int c = 0; c < 256; ++c) allBytes += char(c);
  const std::string oddName = "name with \"quotes\", \\ and\na line break";
  Open(kSettingsKey)->WriteString(oddName, allBytes);
  // The empty name is a value of its own, the key's default value.
  Open("Key \"with\"\tcontrol\x01")->WriteString("", "default value");

  EXPECT_EQ(Open(kSettingsKey)->ReadString(oddName), allBytes);
  EXPECT_EQ(Open("Key \"with\"\tcontrol\x01")->ReadString(""), "default value");
  const std::string text = *ReadFile(StoreFile());
  // One header, two keys and two values make five lines. A line break stored unescaped from the
  // name or the text would raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << "one record a line:\n" << text;
}

TEST_F(RegistryTest, HandWrittenStoreIsRead) {
  std::filesystem::create_directories(outside.configHome + "/DravenKel");
  // Mixes what an editor may leave behind: both kinds of line end, a comment, a blank line,
  // indentation, tabs and a repeated key. The first number is replaced by the later 5, and the
  // escapes in the path give a space and two quotes.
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

// A damaged store keeps every value it can still read, line by line; the next write makes
// it sound and keeps the damaged file as a backup.
TEST_F(RegistryTest, DamagedStoreKeepsWhatCanBeReadAndTheNextWriteMakesItSound) {
  const std::string key = "key \"Software\\\\Zemblux\\\\DravenKel\"\n";
  const std::string on = "dword \"AutoShutdown\" 1\n";
  // A bad line is dropped alone. For example 4294967296 is one more than 32 bits hold, so that
  // line is ignored and the earlier 1 stays. A bad key line also ends the current key: the 7 after
  // it is assigned nowhere. That row reads "missing" because its only number came after the bad
  // line, while the string before it is kept.
  struct Case {
    std::string content;
    const char* autoShutdown;  // what reads back: a number, or "missing"
    // Empty also stands for a missing value, since both read the same.
    const char* a;             // the string A
  } cases[] = {
      {"", "missing", ""},
      {std::string("\x7f"
                   "ELF\0\0\x01\x02 binary garbage",
                   24),
       "missing", ""},
      {"DravenKelRegistry 2\n" + key + on, "1", ""},  // unknown version: its records still read
      {key + on, "1", ""},                            // no header
      {"DravenKelRegistry 1\n" + on + key + "sz \"A\" \"kept\"\n", "missing", "kept"},  // no key
      {"DravenKelRegistry 1\n" + key + on + "dword \"AutoShutdown\" 4294967296\n", "1", ""},
      {"DravenKelRegistry 1\n" + key + on + "dword \"AutoShutdown\" -1\n", "1", ""},
      {"DravenKelRegistry 1\n" + key + on + "sz \"A\" \"unterminated\n", "1", ""},
      {"DravenKelRegistry 1\n" + key + "sz \"A\" \"bad \\q escape\"\n" + on, "1", ""},
      {"DravenKelRegistry 1\n" + key + on + "sz \"A\" \"x\" trailing\n", "1", ""},
      {"DravenKelRegistry 1\n" + key + "binary \"A\" 00ff\n" + on, "1", ""},
      {"DravenKelRegistry 1\n" + key + "sz \"A\" \"raw\ttab\"\n" + on, "1", ""},
      {"DravenKelRegistry 1\n" + key + on + "sz \"A\" \"\\x4\"\n", "1", ""},
      // A damaged key line: the values after it belong to no known key.
      {"DravenKelRegistry 1\n" + key + "sz \"A\" \"a\"\nkey \"Other\n" +
           "dword \"AutoShutdown\" 7\n",
       "missing", "a"},
      {"DravenKelRegistry 1\n" + key + on + "\xff\xfe garbage \x01\n" + "sz \"A\" \"after\"\n", "1",
       "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    // Also removes the backup of the previous row, so the check at the end can only see this row's
    // file.
    std::filesystem::remove_all(outside.configHome);
    std::filesystem::create_directories(outside.configHome + "/DravenKel");
    WriteFile(StoreFile(), c.content);

    // In rows without a readable key this open already writes, because it creates the key. The
    // write below then finds a sound store and must not replace the backup.
    auto reg = Open(kSettingsKey);
    std::string read;
    try {
      read = std::to_string(reg->ReadInteger("AutoShutdown"));
    } catch (const ERegistryException&) {
      read = "missing";
    }
    EXPECT_EQ(read, c.autoShutdown);
    EXPECT_EQ(reg->ReadString("A"), c.a);
    reg->WriteString("B", "new");
    auto again = Open(kSettingsKey);
    EXPECT_EQ(again->ReadString("A"), c.a) << "a salvaged value survives the next write";
    EXPECT_EQ(again->ReadString("B"), "new");
    const std::string sound = *ReadFile(StoreFile());
    EXPECT_TRUE(sound.starts_with("DravenKelRegistry 1\n")) << sound;
    // Fragments of a damaged line must not be carried over into the rewritten store.
    EXPECT_EQ(sound.find("\"Other"), std::string::npos) << sound;
    EXPECT_EQ(ReadFile(StoreFile() + ".damaged"), c.content) << "the damaged file is kept aside";
  }
}

// The issue this answers: one damaged line once cost every setting at the next write.
TEST_F(RegistryTest, OneDamagedLineDoesNotLoseAutoShutdown) {
  std::filesystem::create_directories(outside.configHome + "/DravenKel");
  WriteFile(StoreFile(),
            "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\n"
            "dword \"AutoShutdown\" 1\nthis line is damaged\n");
  // Writes to an unrelated key, but the whole store is replaced, so the settings key has to be
  // carried along.
  Open("Software\\Other")->WriteInteger("X", 1);
  EXPECT_EQ(Open(kSettingsKey)->ReadInteger("AutoShutdown"), 1);
}

// Each write over a damaged file keeps that file as the newest backup; the oldest of the
// generations kept is dropped.
TEST_F(RegistryTest, DamagedFilesAreKeptInSeveralGenerations) {
  std::filesystem::create_directories(outside.configHome + "/DravenKel");
  // Two more damaged files than there are places for, so the oldest ones must drop out.
  const int rounds = vcl::registry::kDamagedGenerations + 2;
  for (int i = 0; i < rounds; ++i) {
    WriteFile(StoreFile(), "damaged " + std::to_string(i) + "\n");
    // Opening creates the key, which the damaged text lacks, and the value is written after that.
    // Only the first of these two writes finds damage, so each round adds one backup.
    Open(kSettingsKey)->WriteInteger("Round", i);
  }
  // The plain name is the newest and higher numbers are older. With three generations there would
  // be five rounds, leaving "damaged 4", then 3 under .1 and 2 under .2, and no file .3.
  EXPECT_EQ(ReadFile(StoreFile() + ".damaged"), "damaged " + std::to_string(rounds - 1) + "\n");
  for (int g = 1; g < vcl::registry::kDamagedGenerations; ++g)
    EXPECT_EQ(ReadFile(StoreFile() + ".damaged." + std::to_string(g)),
              "damaged " + std::to_string(rounds - 1 - g) + "\n")
        << g;
  EXPECT_FALSE(std::filesystem::exists(StoreFile() + ".damaged." +
                                       std::to_string(vcl::registry::kDamagedGenerations)));
  EXPECT_EQ(Open(kSettingsKey)->ReadInteger("Round"), rounds - 1);
}

// A store the user may not read is no damage: it is neither renamed nor replaced, the
// switches read as off, writes fail, and standard error says so once.
TEST_F(RegistryTest, AStoreTheUserMayNotReadIsLeftAloneAndSaidOnce) {
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 1);
  const auto before = ReadFile(StoreFile());
  // Writing stays allowed and only reading is refused, so the store must not be replaced merely
  // because it could be.
  chmod(StoreFile().c_str(), 0200);
  // Runs without privileges because root could read the file whatever its mode.
  const std::string seen = RunInChild(
      [&] {
        std::string report;
        int err[2];
        if (pipe(err) != 0) return std::string("no pipe");
        // Standard error now goes into the pipe. With the other copy of the write end closed,
        // descriptor 2 is the only one left in this process.
        dup2(err[1], 2);
        close(err[1]);
        auto reg = std::make_unique<TRegistry>();
        report += "open " + std::to_string(reg->OpenKey(kSettingsKey, true)) + "; ";
        try {
          report += "read " + std::to_string(reg->ReadInteger("AutoShutdown")) + "; ";
        } catch (const ERegistryException&) {
          report += "read missing; ";
        }
        try {
          TRegistry w;
          // The result is ignored on purpose: the open fails, and the write then raises for want
          // of an open key.
          w.OpenKey(kSettingsKey, true);
          w.WriteInteger("AutoShutdown", 0);
          report += "write ok; ";
        } catch (const ERegistryException&) {
          report += "write raised; ";
        }
        // Closes the last write end, so the read below returns even if nothing was said, instead
        // of waiting.
        close(2);
        char said[512] = {};
        read(err[0], said, sizeof said - 1);
        return report + said;
      },
      /*unprivileged=*/true, dir.path());
  chmod(StoreFile().c_str(), 0600);
  // Two registry objects met the unreadable store, yet the message appears once.
  EXPECT_EQ(seen, "open 0; read missing; write raised; Dravenkel: the settings store " +
                      StoreFile() +
                      " cannot be read (Permission denied); it is left as it is, and settings "
                      "are neither read from it nor saved.\n");
  EXPECT_EQ(ReadFile(StoreFile()), before);
  EXPECT_FALSE(std::filesystem::exists(StoreFile() + ".damaged"));
}

// Writers killed before their rename leave temporary files; the next write removes them,
// but never the one a live writer holds.
TEST_F(RegistryTest, StaleTemporaryFilesAreRemovedAtTheNextWrite) {
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 1);
  const std::string folder = outside.configHome + "/DravenKel";
  // The names end in six characters, such as st1000, as the temporary files do. The next file ends
  // in four and is therefore not taken for one.
  for (int i = 0; i < 200; ++i) WriteFile(folder + "/.registry.st" + std::to_string(1000 + i), "x");
  WriteFile(folder + "/.registry.keep", "not ours: other length");
  const std::string held = folder + "/.registry.live01";
  WriteFile(held, "a writer's");
  const int fd = open(held.c_str(), O_RDONLY);
  // This kind of lock belongs to the opened file, so it also stops the store code in this same
  // process, which opens the file separately.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  Open(kSettingsKey)->WriteInteger("AutoShutdown", 0);
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  // One file survives because of its name and one because of its lock; all 200 others are gone.
  EXPECT_EQ(left, (std::vector<std::string>{".registry.keep", ".registry.live01", "registry"}));
  close(fd);
  EXPECT_EQ(Open(kSettingsKey)->ReadInteger("AutoShutdown"), 0);
}

TEST_F(RegistryTest, StoreThatIsNoFileReadsAsEmpty) {
  // The store's path becomes a folder that is not empty. A file cannot be renamed over it, so it
  // has to make way before a store can be written.
  std::filesystem::create_directories(StoreFile() + "/oops");  // a folder where the file goes
  EXPECT_EQ(Open(kSettingsKey)->ReadString("A"), "");
  Open(kSettingsKey)->WriteString("A", "b");
  EXPECT_EQ(Open(kSettingsKey)->ReadString("A"), "b");
}

// A crash while the store is being replaced leaves the old or the new content, never a mix:
// a child that keeps rewriting a large value is killed at moments spread over its writes.
TEST_F(RegistryTest, KillingAWriterLeavesTheOldOrTheNewStore) {
  // Large values make each write last longer, and two different ones of equal length make a mix
  // recognizable.
  const std::string a(20000, 'a'), b(20000, 'b');
  Open(kSettingsKey)->WriteString("Big", a);
  for (int round = 0; round < 30; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never leaves this loop, so it cannot go on to run the rest of the test; only the
      // kill ends it.
      for (int i = 0;; ++i) {
        TRegistry reg;
        if (reg.OpenKey(kSettingsKey, true)) reg.WriteString("Big", i % 2 ? a : b);
      }
    }
    // The delay grows from 500 to 9200 microseconds, so the kills fall at different points of a
    // write.
    usleep(useconds_t(500 + round * 300));
    kill(pid, SIGKILL);
    // Waits until the child is really gone, so that it can neither write any more nor hold a lock
    // during the read.
    waitpid(pid, nullptr, 0);
    // Opening must also succeed after a writer has died halfway, whatever files it left.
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

  // Used for both kinds of failure, which must give the same report. Exceptions become text
  // because only a string comes back from the child.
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
    // The key exists already, so opening it needs no write and the failure comes from the value
    // itself.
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
  // The folders are locked, not the files: replacing a file by renaming needs write permission on
  // its folder.
  chmod((outside.configHome + "/autostart").c_str(), 0500);
  EXPECT_EQ(RunInChild(attempt, /*unprivileged=*/true, dir.path()), expected);
  // Restored before the next run, which would otherwise fail because of the permissions and not
  // the size limit.
  chmod((outside.configHome + "/DravenKel").c_str(), 0700);
  chmod((outside.configHome + "/autostart").c_str(), 0700);

  // A full disk: no file may grow past one byte.
  EXPECT_EQ(RunInChild([&] {
              // By default this signal ends the process when the limit is passed. Ignored, it lets
              // the write fail with an error that the code can report.
              signal(SIGXFSZ, SIG_IGN);
              // The first byte still fits, so a write can begin and then fail with a partly filled
              // file. The limit applies to root as well and ends with the child.
              rlimit limit{1, 1};
              setrlimit(RLIMIT_FSIZE, &limit);
              return attempt();
            }),
            expected);

  EXPECT_EQ(ReadFile(StoreFile()), store);
  EXPECT_EQ(ReadFile(EntryFile()), entry);
  // Covers both runs: each failed attempt must have removed whatever it had begun to write.
  for (auto& e : std::filesystem::directory_iterator(outside.configHome + "/DravenKel"))
    EXPECT_EQ(e.path().filename(), "registry") << "no temporary file is left behind";
}

TEST_F(RegistryTest, NoConfigHomeMeansNoSettings) {
  outside.configHome = "";
  EXPECT_FALSE(TRegistry().OpenKey(kSettingsKey, true));
  // A relative path would depend on the current folder, so it is refused like an empty one; the
  // last check shows that nothing was created there.
  outside.configHome = "relative/config";
  EXPECT_FALSE(TRegistry().OpenKey(kRunKey, true));
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

}  // namespace
