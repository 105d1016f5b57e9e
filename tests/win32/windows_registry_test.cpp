// TRegistry on the real registry. It writes keys of HKEY_CURRENT_USER, so it runs only under
// Wine, whose test prefix is thrown away: on a real Windows machine it skips.
#include <gtest/gtest.h>

#include "vcl/Registry.h"
#include "vcl/win32/Win32.h"

namespace {

const char* const kTestKey = "Software\\Zemblux\\DravenKel-test";
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kRunValue = "DravenKel-test";  // the program's own "DravenKel" stays

const HKEY kUser = reinterpret_cast<HKEY>(ULONG_PTR(LONG(0x80000001)));

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "writes the user's registry: runs under Wine only";
    Clean();
  }
  void TearDown() override {
    if (UnderWine()) Clean();
  }
  static void Clean() {
    RegDeleteTreeW(kUser, vcl::win32::Widen(kTestKey).c_str());
    HKEY run;
    if (RegOpenKeyExW(kUser, vcl::win32::Widen(kRunKey).c_str(), 0, KEY_SET_VALUE, &run) == 0) {
      RegDeleteValueW(run, vcl::win32::Widen(kRunValue).c_str());
      RegCloseKey(run);
    }
  }
  // The value as the registry holds it: its type and its text.
  static DWORD Raw(const char* key, const char* name, std::wstring& text) {
    DWORD type = 0, size = 0;
    const std::wstring k = vcl::win32::Widen(key), n = vcl::win32::Widen(name);
    if (RegGetValueW(kUser, k.c_str(), n.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS)
      return REG_NONE;
    std::vector<BYTE> data(size);
    RegGetValueW(kUser, k.c_str(), n.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size);
    if (type == REG_SZ || type == REG_EXPAND_SZ)
      text.assign(reinterpret_cast<const wchar_t*>(data.data()));
    return type;
  }
};

TEST_F(RegistryTest, IntegersAndStringsLiveInTheRealKeyWithTheirTypes) {
  vcl::TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(kTestKey, false));  // missing, not created
  ASSERT_TRUE(reg.OpenKey(kTestKey, true));
  EXPECT_TRUE(reg.KeyExists(std::string("\\") + kTestKey));
  reg.WriteInteger("AutoShutdown", 1);
  reg.WriteInteger("Negative", -5);
  reg.WriteString("Name",
                  "Pr\xC3\xBC"
                  "fung");  // UTF-8 in, UTF-16 in the registry
  reg.WriteExpandString("Cache", "%TEMP%\\x");
  EXPECT_EQ(reg.ReadInteger("autoshutdown"), 1);  // names are case-insensitive
  EXPECT_EQ(reg.ReadInteger("Negative"), -5);
  EXPECT_EQ(reg.ReadString("Name"),
            "Pr\xC3\xBC"
            "fung");
  EXPECT_EQ(reg.GetDataType("Cache"), vcl::rdExpandString);
  std::wstring text;
  EXPECT_EQ(Raw(kTestKey, "AutoShutdown", text), DWORD(REG_DWORD));
  EXPECT_EQ(Raw(kTestKey, "Name", text), DWORD(REG_SZ));
  EXPECT_EQ(text, L"Pr\u00fcfung");  // settings strings are stored as given, unquoted
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadInteger("Missing"), vcl::ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Name"), vcl::ERegistryException);
  EXPECT_THROW(reg.ReadString("AutoShutdown"), vcl::ERegistryException);
  EXPECT_TRUE(reg.DeleteValue("AutoShutdown"));
  EXPECT_FALSE(reg.DeleteValue("AutoShutdown"));
  EXPECT_FALSE(reg.ValueExists("AutoShutdown"));
}

TEST_F(RegistryTest, ReadOnlyAccessAndOtherRootsAreRefused) {
  vcl::TRegistry reader(KEY_READ);  // the same value as the library's
  ASSERT_TRUE(reader.OpenKey(kTestKey, true));
  EXPECT_THROW(reader.WriteInteger("AutoShutdown", 1), vcl::ERegistryException);
  EXPECT_FALSE(reader.DeleteValue("AutoShutdown"));
  vcl::TRegistry other;
  other.RootKey = vcl::HKEY(0x80000002u);  // HKEY_LOCAL_MACHINE
  EXPECT_FALSE(other.OpenKey("Software", false));
  vcl::TRegistry closed;
  EXPECT_THROW(closed.ReadInteger("AutoShutdown"), vcl::ERegistryException);
}

// Windows splits an unquoted path with blanks at its first blank: the Run value holds the
// program's path in double quotes, and reading it gives the path back.
TEST_F(RegistryTest, TheRunValueHoldsTheProgramPathInQuotes) {
  const std::string path =
      "C:\\Program Files\\Dravenkel Pr\xC3\xBC"
      "fung\\Dravenkel.exe";
  vcl::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kRunKey, true));
  reg.WriteString(kRunValue, path);
  std::wstring text;
  ASSERT_EQ(Raw(kRunKey, kRunValue, text), DWORD(REG_SZ));
  EXPECT_EQ(text, L"\"C:\\Program Files\\Dravenkel Pr\u00fcfung\\Dravenkel.exe\"");
  EXPECT_TRUE(reg.ValueExists(kRunValue));
  EXPECT_EQ(reg.ReadString(kRunValue), path);
  reg.WriteString(kRunValue, "\"" + path + "\"");  // already quoted: not quoted twice
  Raw(kRunKey, kRunValue, text);
  EXPECT_EQ(text, L"\"C:\\Program Files\\Dravenkel Pr\u00fcfung\\Dravenkel.exe\"");
  EXPECT_TRUE(reg.DeleteValue(kRunValue));
  EXPECT_FALSE(reg.ValueExists(kRunValue));
}

}  // namespace
