// The Run key's values as XDG autostart entries: what the entry file holds, what reads back,
// and that a desktop launcher starts exactly the program the path names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TempDir.h"
#include "vcl/Registry.h"
#include "vcl/testing/TestOutside.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using vcl::ERegistryException;
using vcl::TRegistry;

namespace {

// Values under this key are kept as files in AutostartDir(), one entry file per value name.
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The static helpers open a fresh TRegistry for each call, so a value read back has come from the
// entry file and not from the object that wrote it.
class AutostartTest : public ::testing::Test {
 protected:
  // Points the configuration folder into the temporary directory before a key is opened; otherwise
  // the tests would work on the autostart entries of whoever runs them.
  AutostartTest() { outside.configHome = dir / "config"; }

  std::string AutostartDir() const { return outside.configHome + "/autostart"; }
  std::string EntryFile(const std::string& name = "DravenKel") const {
    return AutostartDir() + "/" + name + ".desktop";
  }
  // Hands back the registry it was given, so a call can be chained to the opening. It uses
  // EXPECT_TRUE because a fatal ASSERT cannot be used in a function that returns a value.
  static TRegistry& Run(TRegistry& reg) {
    EXPECT_TRUE(reg.OpenKey(kRunKey, true));
    return reg;
  }
  static std::string ReadRun(const std::string& name = "DravenKel") {
    TRegistry reg;
    return Run(reg).ReadString(name);
  }
  static void WriteRun(const std::string& path, const std::string& name = "DravenKel") {
    TRegistry reg;
    Run(reg).WriteString(name, path);
  }
  static bool DeleteRun(const std::string& name = "DravenKel") {
    TRegistry reg;
    return Run(reg).DeleteValue(name);
  }

  // Declared before the double, so the directory is still there when the double is destroyed.
  TempDir dir;
  vcl::TestOutside outside;
};

TEST_F(AutostartTest, SwitchingOnWritesTheEntryAndOffRemovesIt) {
  // Nothing has been written yet: a missing value reads as empty and does not throw.
  EXPECT_EQ(ReadRun(), "");
  WriteRun("/home/user/Dravenkel/Dravenkel");
  // The whole file is compared, so the order of the lines and the final newline count too.
  EXPECT_EQ(ReadFile(EntryFile()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Dravenkel\n"
            "Exec=\"/home/user/Dravenkel/Dravenkel\"\n"
            "X-GNOME-Autostart-enabled=true\n");
  struct stat st {};
  ASSERT_EQ(stat(AutostartDir().c_str(), &st), 0);
  // st_mode also carries the file type; the mask leaves only the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder made for the user is the user's alone";
  EXPECT_EQ(ReadRun(), "/home/user/Dravenkel/Dravenkel");
  {
    TRegistry reg;
    EXPECT_EQ(Run(reg).GetDataType("DravenKel"), vcl::rdString);
    // A value of the wrong type is an error, not a conversion, and the failed write below must
    // leave the entry as it is.
    EXPECT_THROW(reg.ReadInteger("DravenKel"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("DravenKel", 1), ERegistryException) << "entries hold paths";
  }

  EXPECT_TRUE(DeleteRun());
  EXPECT_FALSE(std::filesystem::exists(EntryFile()));
  EXPECT_EQ(ReadRun(), "");
  EXPECT_FALSE(DeleteRun()) << "nothing left to delete";
  WriteRun("/home/user/Dravenkel/Dravenkel");
  EXPECT_EQ(ReadRun(), "/home/user/Dravenkel/Dravenkel") << "on again writes it anew";
}

TEST_F(AutostartTest, AnotherPathIsReadAndReplacedByTheNewOne) {
  WriteRun("/old/place/Dravenkel");
  EXPECT_EQ(ReadRun(), "/old/place/Dravenkel");
  EXPECT_TRUE(DeleteRun());
  WriteRun("/new/place/Dravenkel");
  EXPECT_EQ(ReadRun(), "/new/place/Dravenkel");
  // Counts the folder's files by walking to the default end iterator. A leftover from the first
  // write, the delete or the second write would make it more than one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(AutostartDir()), {}), 1)
      << "one entry, no temporary files";

  WriteRun("/usr/bin/other", "Other");
  EXPECT_EQ(ReadRun("Other"), "/usr/bin/other") << "other names map to their own entries";
  // Reading in lower case and deleting in upper case both reach the file named DravenKel, while
  // the entry called Other is untouched.
  EXPECT_EQ(ReadRun("dravenkel"), "/new/place/Dravenkel") << "names ignore case";
  EXPECT_TRUE(DeleteRun("DRAVENKEL"));
  EXPECT_FALSE(std::filesystem::exists(EntryFile()));
  EXPECT_TRUE(std::filesystem::exists(EntryFile("Other")));
}

// The Exec line byte for byte: the path is one quoted argument whatever it holds.
TEST_F(AutostartTest, ExecLineQuotesEveryCharacterOfThePath) {
  // Two layers of escaping meet here. Quoting the argument turns $ into \$, and storing that as a
  // string doubles the backslash, giving \\$. One backslash becomes two and then four. A percent
  // sign is doubled so it is not taken for a field code, and a line break needs only the string
  // layer, so it becomes \n.
  struct Case {
    std::string path, exec;
  } cases[] = {
      {"/opt/Dravenkel", R"(Exec="/opt/Dravenkel")"},
      {"/opt/My Programs/Dravenkel", R"(Exec="/opt/My Programs/Dravenkel")"},
      {R"(/opt/"quoted"/Dravenkel)", R"(Exec="/opt/\\"quoted\\"/Dravenkel")"},
      {"/opt/$HOME/Dravenkel", R"(Exec="/opt/\\$HOME/Dravenkel")"},
      {R"(/opt/back\slash/Dravenkel)", R"(Exec="/opt/back\\\\slash/Dravenkel")"},
      {"/opt/`id`/Dravenkel", R"(Exec="/opt/\\`id\\`/Dravenkel")"},
      {"/opt/100%/%f/Dravenkel", R"(Exec="/opt/100%%/%%f/Dravenkel")"},
      {"/opt/a;b&c|d>e<f~g*h?i#j(k)l'm/Dravenkel",
       R"(Exec="/opt/a;b&c|d>e<f~g*h?i#j(k)l'm/Dravenkel")"},
      {"/opt/line\nbreak\ttab\rreturn/Dravenkel",
       R"(Exec="/opt/line\nbreak\ttab\rreturn/Dravenkel")"},
      {"/opt/caf\xc3\xa9 \xe2\x82\xac/Dravenkel",
       "Exec=\"/opt/caf\xc3\xa9 \xe2\x82\xac/Dravenkel\""},
      {R"(/x/"$`\%)", R"(Exec="/x/\\"\\$\\`\\\\%%")"},
  };
  // Each path overwrites the entry of the one before. The newlines around the searched text make
  // it match a complete line, and reading the value back proves that the escaping can be undone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteRun(c.path);
    const std::string text = ReadFile(EntryFile()).value_or("");
    EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << text;
    EXPECT_EQ(ReadRun(), c.path);
  }
}

TEST_F(AutostartTest, PathsNoEntryCanHoldAreRefused) {
  // A good entry is in place first, so that a refused write can be seen to leave it unchanged byte
  // for byte.
  WriteRun("/opt/kept/Dravenkel");
  const auto before = ReadFile(EntryFile());
  // The length of 11 keeps the nul byte and the "/x" behind it; without it the string would end at
  // "/opt/nul" and be accepted. The others are an empty path, control characters, and bytes that
  // are not UTF-8: a lone 0xff, a lead byte without its continuation, and an encoded surrogate.
  for (const std::string& path :
       {std::string(""), std::string("/opt/bell\a/Dravenkel"), std::string("/opt/nul\0/x", 11),
        std::string("/opt/\xff/x"), std::string("/opt/\xc3(/x"), std::string("/opt/\xed\xa0\x80/x"),
        std::string("/opt/del\x7f/x")}) {
    SCOPED_TRACE(testing::PrintToString(path));
    EXPECT_THROW(WriteRun(path), ERegistryException);
    EXPECT_EQ(ReadFile(EntryFile()), before);
  }
  // A name becomes part of a file name, so one that is empty, only dots or holds a slash names no
  // entry. Writing throws, while reading and deleting treat it as a value that does not exist.
  for (const char* name : {"", ".", "..", "a/b", "../../escape"}) {
    TRegistry reg;
    EXPECT_THROW(Run(reg).WriteString(name, "/opt/x"), ERegistryException) << name;
    EXPECT_EQ(reg.ReadString(name), "") << name;
    EXPECT_FALSE(reg.DeleteValue(name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(outside.configHome + "/escape.desktop"));
}

// Entries written by someone else, by hand or broken, read as the first argument of their
// Exec line; a file with no Exec reads as empty.
TEST_F(AutostartTest, ForeignEntriesReadAsTheFirstArgumentOfExec) {
  // Reading undoes both layers: \\$x in the file becomes \$x as a string and $x as an argument. A
  // lone backslash before a quote is accepted as well. If a quote is never closed, or text is
  // glued to its end, the quoting is ignored and the text up to the first space is returned, quote
  // marks included. Only a plain Exec in the [Desktop Entry] group counts, not Exec[de] or one in
  // another group.
  struct Case {
    const char* text;
    const char* program;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/dravenkel --flag %U\n",
       "/usr/bin/dravenkel"},
      {"[Desktop Entry]\r\nExec = \"/opt/a b/c\" arg\r\n", "/opt/a b/c"},
      {"# comment\n[Desktop Entry]\nExec[de]=/de\nExec=\"/opt/\\\\$x\"\n", "/opt/$x"},
      {"[Desktop Entry]\nExec=\"/opt/plain \\\"quote\\\"\"\n", "/opt/plain \"quote\""},
      {"[Other Group]\nExec=/wrong\n[Desktop Entry]\nExec=/right\n", "/right"},
      {"[Desktop Entry]\nExec=\"/opt/unclosed quote\n", "\"/opt/unclosed"},
      {"[Desktop Entry]\nExec=\"/opt/x\"glued\n", "\"/opt/x\"glued"},
      {"[Desktop Entry]\nName=No command\n", ""},
      {"[Desktop Entry]\nExec=\n", ""},
      {"Exec=/outside/any/group\n", ""},
      {"\x01\x02\xff binary", ""},
  };
  // The entries are written directly and not through the registry, so the folder has to be made
  // here.
  std::filesystem::create_directories(AutostartDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    WriteFile(EntryFile(), c.text);
    EXPECT_EQ(ReadRun(), c.program);
  }
  // The file must go first, since a directory cannot be created over it.
  std::filesystem::remove(EntryFile());
  std::filesystem::create_directories(EntryFile());  // not a file at all
  EXPECT_EQ(ReadRun(), "");
}

// The strongest check of the quoting: GLib's own desktop-entry launcher starts the entry,
// and the program that runs is the one whose awkward path was written.
TEST_F(AutostartTest, DesktopLauncherStartsExactlyThatProgram) {
  // (Without "%": GLib checks that the program exists before it undoes the "%%" escape.)
  const std::string folder = dir / "odd \"dir\" $HOME `x` \\back ;&|*?'(1)~#<>";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/run me";
  const std::string marker = dir / "started";
  // The script writes the path it was started by into the marker file, so the marker's content
  // shows which program ran. It learns the marker's place from the environment, which the launcher
  // passes on.
  WriteFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$DRAVENKEL_MARKER\"\n");
  // Without the execute bit the launcher would not accept the program.
  chmod(program.c_str(), 0755);
  WriteRun(program);

  const std::string script = dir / "launch.py";
  // launch() does not wait for the program, so the script polls for the marker, 200 times 0.025 s
  // or about 5 seconds. Exit code 3 means the entry could not be loaded, 4 that nothing started in
  // time.
  WriteFile(script,
            "import sys, time, os\n"
            "import gi\n"
            "gi.require_version('Gio', '2.0')\n"
            "from gi.repository import Gio\n"
            "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
            "if info is None: sys.exit(3)\n"
            "info.launch([], None)\n"
            "for _ in range(200):\n"
            "    if os.path.exists(sys.argv[2]): sys.exit(0)\n"
            "    time.sleep(0.025)\n"
            "sys.exit(4)\n");
  // No session bus: the launcher must not reach the user's desktop session.
  const std::string command =
      "env -u DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.path() +
      "/no-bus DRAVENKEL_MARKER='" + marker + "' /usr/bin/python3 '" + script + "' '" +
      EntryFile() + "' '" + marker + "'";
  // Fatal, because without a successful launch there is no marker to compare.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(ReadFile(marker), program);
}

}  // namespace

// An entry the desktop's startup settings switched off is no value: it reads as absent, is
// not deleted, and writing the value replaces it with an entry that is on.
TEST_F(AutostartTest, EntriesTheDesktopSwitchedOffCountAsAbsent) {
  // A complete entry that is on by default; each case appends its lines, so they alone decide the
  // outcome. Lines after a new group header belong to that group, which is why Hidden=true under
  // [Desktop Action x] switches nothing off.
  const std::string head = "[Desktop Entry]\nType=Application\nName=Dravenkel\nExec=/opt/dk\n";
  struct Case {
    std::string lines;
    bool on;
  } cases[] = {
      {"Hidden=true\n", false},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"Hidden = true \nX-GNOME-Autostart-enabled=true\n", false},
      {"X-GNOME-Autostart-enabled=0\n", false},
      {"Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Action x]\nHidden=true\n", true},
      {"Hidden=True\n", true},  // not a boolean of the format: the key is ignored
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(AutostartDir());
    WriteFile(EntryFile(), head + c.lines);
    TRegistry reg;
    Run(reg);
    // Checked apart from the text, since an empty string alone would not tell an absent value from
    // an empty one.
    EXPECT_EQ(reg.ValueExists("DravenKel"), c.on) << c.lines;
    EXPECT_EQ(reg.ReadString("DravenKel"), c.on ? "/opt/dk" : "") << c.lines;
    if (!c.on) {
      EXPECT_FALSE(reg.DeleteValue("DravenKel")) << c.lines;
      EXPECT_EQ(ReadFile(EntryFile()), head + c.lines) << "the user's choice stays";
      // The write replaces the file as a whole. Had it only changed Exec, a Hidden=true line would
      // survive and the new value would still read as absent.
      reg.WriteString("DravenKel", "/usr/bin/dravenkel");
      EXPECT_EQ(ReadRun(), "/usr/bin/dravenkel") << c.lines;
      EXPECT_EQ(ReadFile(EntryFile()).value_or("").find("Hidden"), std::string::npos);
    }
    // Clears the entry, so the next case does not start from this one's file.
    std::filesystem::remove(EntryFile());
  }
}
