// The two stored switches: what start-up restores from each stored state, what a click
// stores, and a store that is damaged or cannot be written.
#include "FormFixture.h"
#include "vcl/Registry.h"

namespace {

using apptest::FormTest;
using namespace vcl;

const char* const SettingsKey = "Software\\Zemblux\\DravenKel";
const char* const RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class SettingsTest : public FormTest {
 protected:
  void StoreInteger(const char* key, const char* name, int value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger(name, value);
  }
  void StoreString(const char* key, const char* name, const std::string& value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
  }
  // The stored value as text: "dword N", "sz TEXT" or "missing".
  std::string Stored(const char* key, const char* name) {
    TRegistry reg;
    if (!reg.OpenKey(key, false) || !reg.ValueExists(name)) return "missing";
    if (reg.GetDataType(name) == rdInteger) return "dword " + IntToStr(reg.ReadInteger(name));
    return "sz " + reg.ReadString(name);
  }
  std::string Entry() const { return outside.configHome + "/autostart/DravenKel.desktop"; }
};

TEST_F(SettingsTest, NeverUsedBothSwitchesStartOffAndTheKeyExistsWithoutAValue) {
  TForm1& f = Create();
  EXPECT_EQ(f.lb10->Tag(), 0);
  EXPECT_EQ(f.lbut2->Tag(), 0);
  EXPECT_TRUE(TRegistry().KeyExists(SettingsKey));
  EXPECT_EQ(Stored(SettingsKey, "AutoShutdown"), "missing");
  EXPECT_FALSE(std::filesystem::exists(Entry()));
}

// Any non-zero integer arms the switch and is written back as 1; a value of another type
// counts as off and is left as it is.
TEST_F(SettingsTest, StoredAutoShutdownRestoresTheSwitch) {
  struct Case {
    const char* stored;  // a 32-bit integer in decimal, or a string in quotes
    int tag, faceLeft;
    std::string after;
  } cases[] = {
      {"5", 1, 34, "dword 1"},
      {"-1", 1, 34, "dword 1"},
      {"0", 0, 32, "dword 0"},
      {"\"1\"", 0, 32, "sz 1"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(outside.configHome);
    const std::string stored = c.stored;
    if (stored[0] == '"')
      StoreString(SettingsKey, "AutoShutdown", stored.substr(1, stored.size() - 2));
    else
      StoreInteger(SettingsKey, "AutoShutdown", std::stoi(stored));
    TForm1& f = Create();
    EXPECT_EQ(f.lb10->Tag(), c.tag) << c.after;
    EXPECT_EQ(f.lb10->Left(), c.faceLeft) << c.after;
    EXPECT_EQ(Stored(SettingsKey, "AutoShutdown"), c.after);
    f.StopWorkers();
    f.Free();
    Form1 = nullptr;
  }
}

// Whatever path the entry holds (another program, a moved one), it is replaced by the
// program now running, quoted so that blanks and quotes stay inside the one argument.
TEST_F(SettingsTest, AStoredAutorunEntryIsReplacedByTheRunningProgram) {
  outside.exeName = dir / "bin/my \"checker\"/Dravenkel";
  std::filesystem::create_directories(dir / "bin/my \"checker\"");
  StoreString(RunKey, "DravenKel", "/opt/old place/Dravenkel");
  TForm1& f = Create();
  EXPECT_EQ(f.lbut2->Tag(), 1);
  EXPECT_EQ(f.lbut2->Left(), 34);
  EXPECT_EQ(f.lbut2->Top(), 130);
  EXPECT_EQ(Stored(RunKey, "DravenKel"), "sz " + outside.exeName);
  const std::string entry = testsupport::ReadFile(Entry()).value_or("");
  EXPECT_NE(entry.find("Exec=\"" + dir.path() + "/bin/my \\\\\"checker\\\\\"/Dravenkel\"\n"),
            std::string::npos)
      << entry;
}

// An entry switched off in the desktop's startup settings starts the switch off and stays as
// the user left it; switching Autorun on replaces it with an entry that is on.
TEST_F(SettingsTest, AnAutorunEntryTheDesktopSwitchedOffStaysOffUntilSwitchedOn) {
  const std::string off =
      "[Desktop Entry]\nType=Application\nName=Dravenkel\nExec=\"/opt/dk/Dravenkel\"\n"
      "X-GNOME-Autostart-enabled=false\n";
  std::filesystem::create_directories(std::filesystem::path(Entry()).parent_path());
  testsupport::WriteFile(Entry(), off);
  TForm1& f = Create();
  EXPECT_EQ(f.lbut2->Tag(), 0);
  EXPECT_EQ(testsupport::ReadFile(Entry()), off);
  f.lbut2Click(f.lbut2);
  const std::string entry = testsupport::ReadFile(Entry()).value_or("");
  EXPECT_NE(entry.find("X-GNOME-Autostart-enabled=true\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec=\"" + outside.exeName + "\"\n"), std::string::npos) << entry;
}

TEST_F(SettingsTest, ClicksStoreEachNewStateAtOnce) {
  TForm1& f = Create();
  f.lbut2Click(f.lbut1);
  EXPECT_EQ(Stored(RunKey, "DravenKel"), "sz " + outside.exeName);
  f.lbut2Click(f.lbut2);
  EXPECT_EQ(f.lbut2->Tag(), 0);
  EXPECT_EQ(f.lbut2->Left(), 32);
  EXPECT_FALSE(std::filesystem::exists(Entry()));
  f.lbut2Click(f.lbut2);
  EXPECT_TRUE(std::filesystem::exists(Entry()));

  f.lb9Click(f.lb9);
  EXPECT_EQ(Stored(SettingsKey, "AutoShutdown"), "dword 1");
  f.lb9Click(f.lb10);
  EXPECT_EQ(Stored(SettingsKey, "AutoShutdown"), "dword 0");
  EXPECT_EQ(f.lb10->Left(), 32);
}

// One damaged line costs nothing else: AutoShutdown stored before it still starts on, and the
// damaged file is kept beside the sound one the next write makes.
TEST_F(SettingsTest, ADamagedStoreKeepsWhatItCanStillReadAndIsReplacedByTheNextWrite) {
  std::filesystem::create_directories(outside.configHome + "/DravenKel");
  const std::string damaged =
      "DravenKelRegistry 1\nkey \"Software\\\\Zemblux\\\\DravenKel\"\n"
      "dword \"AutoShutdown\" 1\ndword \"Broken\" \"x\n";
  testsupport::WriteFile(outside.configHome + "/DravenKel/registry", damaged);
  TForm1& f = Create();
  EXPECT_EQ(f.lb10->Tag(), 1);
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
  EXPECT_EQ(Stored(SettingsKey, "AutoShutdown"), "dword 1");
  EXPECT_EQ(testsupport::ReadFile(outside.configHome + "/DravenKel/registry.damaged"), damaged);
  f.lb9Click(f.lb9);
  EXPECT_EQ(Stored(SettingsKey, "AutoShutdown"), "dword 0");
}

// A store that cannot be written: the switches still change on screen and in the monitor.
TEST_F(SettingsTest, RefusedWritesStillToggleTheSwitches) {
  testsupport::WriteFile(dir / "not-a-folder", "");
  outside.configHome = dir / "not-a-folder/config";
  TForm1& f = Create();
  f.lb9Click(f.lb9);
  f.lbut2Click(f.lbut2);
  EXPECT_EQ(f.lb10->Tag(), 1);
  EXPECT_EQ(f.lbut2->Tag(), 1);
  EXPECT_EQ(f.lbut2->Top(), 130);
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
}

}  // namespace
