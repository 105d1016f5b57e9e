// The Win32 system stand-ins: threads and the x87 unit they start with, priorities and
// affinity, files with any name, dates in the user's formats, the program's own path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/FloatUnit.h"
#include "engine/ReferenceFile.h"
#include "engine/Unit3.h"
#include "vcl/Classes.h"
#include "vcl/OutputFile.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows.h"
#include "vcl/common/SystemOutside.h"
#include "vcl/win32/Win32.h"

namespace {

std::vector<double> ShippedFloatTable(TFloatHeader& header) {
  std::ifstream in(std::string(DRAVENKEL_BIN_DIR) + "/fF.dat", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  OverlayHeader(bytes.data(), bytes.size(), header);
  return header.Iterations > 0 ? TableValues<double>(bytes, TFloatHeader::Size)
                               : std::vector<double>();
}

void Use(fCheck& w, const TFloatHeader& h, const std::vector<double>& table) {
  w.Reference = table.data();
  w.Iterations = h.Iterations;
  w.Stride = h.Stride;
  w.SeedA = h.SeedA;
  w.SeedB = h.SeedB;
}

// Records the x87 control word a new thread starts with.
class ControlWordProbe : public vcl::TThread {
 public:
  ControlWordProbe() : TThread(true) {}
  std::atomic<unsigned> word{0};

 protected:
  void Execute() override { word = FloatControlWord(); }
};

// A new Windows thread may start at 53-bit precision; a worker loads the 64-bit setting
// itself, so on a real worker thread a whole run over the shipped fF.dat counts no error.
TEST(WorkerThreads, ARealFloatWorkerMatchesTheShippedDataWhateverItsThreadStartsWith) {
  {
    ControlWordProbe probe;
    probe.Resume();
    while (!probe.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", probe.word.load());
    RecordProperty("NewThreadControlWord", text);
    std::printf("a new thread starts with x87 control word %s\n", text);
  }
  TFloatHeader h;
  const std::vector<double> table = ShippedFloatTable(h);
  ASSERT_FALSE(table.empty());
  fCheck worker(true);
  Use(worker, h, table);
  worker.Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // many passes
  worker.Terminate();
  while (!worker.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(worker.Finished.load());  // no arithmetic fault ended the run
  EXPECT_EQ(worker.Errors.load(), 0);
}

// Why the worker must load it: at 53-bit precision the same pass does not match the data.
TEST(WorkerThreads, AtDoublePrecisionThePassDoesNotMatchTheShippedData) {
  TFloatHeader h;
  const std::vector<double> table = ShippedFloatTable(h);
  ASSERT_FALSE(table.empty());
  fCheck worker(true);  // never resumed: its pass runs on a thread of this test
  Use(worker, h, table);
  std::thread([&] {
    PrepareFloatUnit();
    SetFloatControlWord(0x027F);  // 53-bit significand, exceptions masked
    FloatPass(worker, [] { return false; });
  }).join();
  EXPECT_GT(worker.Errors.load(), 0);
}

// A live thread that waits until told to end.
class Idle : public vcl::TThread {
 public:
  Idle() : TThread(true) {}
  std::atomic<bool> stop{false};

 protected:
  void Execute() override {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(WorkerThreads, PrioritiesAffinityAndClassAreTheSystemsOwn) {
  Idle t;
  t.Resume();
  EXPECT_EQ(vcl::SetThreadPriority(t.Handle, 2), 1);  // THREAD_PRIORITY_HIGHEST
  EXPECT_EQ(vcl::GetThreadPriority(t.Handle), 2);
  EXPECT_EQ(::GetThreadPriority(reinterpret_cast<HANDLE>(t.Handle)), 2);
  EXPECT_EQ(vcl::SetThreadPriority(t.Handle, 7), 0);  // no such level: nothing changes
  EXPECT_EQ(vcl::GetThreadPriority(t.Handle), 2);
  EXPECT_NE(vcl::SetThreadAffinityMask(t.Handle, 1), 0u);
  EXPECT_EQ(vcl::SetThreadAffinityMask(t.Handle, 0), 0u);  // no processor: refused
  EXPECT_EQ(vcl::SetThreadAffinityIndex(t.Handle, 0), 1);
  EXPECT_EQ(vcl::SetThreadAffinityIndex(t.Handle, 4096), 0);
  vcl::SYSTEM_INFO info;
  vcl::GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_EQ(vcl::SetPriorityClass(vcl::GetCurrentProcess(), 0x80), 1);  // HIGH
  EXPECT_EQ(::GetPriorityClass(::GetCurrentProcess()), DWORD(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(vcl::SetPriorityClass(vcl::GetCurrentProcess(), 0x20), 1);  // NORMAL
  EXPECT_EQ(::GetPriorityClass(::GetCurrentProcess()), DWORD(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(vcl::SetPriorityClass(vcl::GetCurrentProcess(), 0x40), 0);  // IDLE: not offered
  t.stop = true;
}

TEST(WorkerThreads, ATerminatedThreadThatNeverRanSkipsExecute) {
  Idle t;
  t.Terminate();
  while (!t.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SUCCEED();  // Execute would never have returned: stop is false
}

// A folder in the temporary folder whose name needs more than ASCII.
class Folder {
 public:
  Folder() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    m_path = std::filesystem::path(temp) /
             (L"Dravenkel Pr\u00fcfung \u20ac " + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(m_path);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::wstring& name) const {
    return vcl::win32::Narrow((m_path / name).wstring());
  }
  std::string Path() const { return vcl::win32::Narrow(m_path.wstring()); }

 private:
  std::filesystem::path m_path;
};

TEST(Files, NamesWithAnyCharacterAndTheSharingModesHold) {
  Folder folder;
  const std::string name = folder.File(L"\u00e4\u00f6\u00fc \u65e5\u672c.log");
  int f = vcl::FileCreate(name);
  ASSERT_GE(f, 0);
  EXPECT_EQ(vcl::FileWrite(f, "abcdef", 6), 6);
  EXPECT_EQ(vcl::FileSeek(f, 2, vcl::fsFromBeginning), 2);
  char two[2];
  EXPECT_EQ(vcl::FileRead(f, two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "cd");
  EXPECT_EQ(vcl::FileSeek(f, 0, vcl::fsFromEnd), 6);
  // Held exclusively: nobody else may open it, nor empty it.
  EXPECT_EQ(vcl::FileOpen(name, vcl::fmOpenRead | vcl::fmShareDenyNone), -1);
  EXPECT_EQ(vcl::FileCreate(name), -1);
  vcl::FileClose(f);
  EXPECT_TRUE(vcl::FileExists(name));
  EXPECT_FALSE(vcl::FileExists(folder.Path()));  // a folder is not a file
  EXPECT_FALSE(vcl::FileExists(folder.File(L"missing")));
  EXPECT_EQ(vcl::FileCreateNew(name), -1);  // never empties an existing file
  int reader = vcl::FileOpen(name, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  ASSERT_GE(reader, 0);
  int second = vcl::FileOpen(name, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  EXPECT_GE(second, 0);  // readers share
  EXPECT_EQ(vcl::FileOpen(name, vcl::fmOpenWrite | vcl::fmShareDenyNone), -1);
  vcl::FileClose(second);
  vcl::FileClose(reader);
  EXPECT_EQ(vcl::FileOpen(folder.Path(), vcl::fmOpenRead), -1);
  EXPECT_EQ(vcl::FileOpen(name, 0x0F), -1);  // no such access mode
  EXPECT_EQ(vcl::FileOpen("", vcl::fmOpenRead), -1);
}

TEST(Files, TheFolderPartEndsAtEitherSlash) {
  EXPECT_EQ(vcl::ExtractFilePath("C:\\Program Files\\Dravenkel.exe"), "C:\\Program Files\\");
  EXPECT_EQ(vcl::ExtractFilePath("C:/a\\b/c.log"), "C:/a\\b/");
  EXPECT_EQ(vcl::ExtractFilePath("Dravenkel.exe"), "");
}

std::string Contents(const std::string& name) {
  std::ifstream in(std::filesystem::path(vcl::win32::Widen(name)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, OutputFilesAreReplacedAndAppendedWholeUnderAnyName) {
  Folder folder;
  const std::string report = folder.File(L"r\u00e9sultat.json");
  std::string error;
  ASSERT_TRUE(vcl::WriteFileAtomically(report, "first\n", &error)) << error;
  ASSERT_TRUE(vcl::WriteFileAtomically(report, "second\n", &error)) << error;
  EXPECT_EQ(Contents(report), "second\n");
  const std::string events = folder.File(L"\u00e9v\u00e9nements.jsonl");
  ASSERT_TRUE(vcl::AppendToFile(events, "{\"event\":\"start\"}\n", &error)) << error;
  ASSERT_TRUE(vcl::AppendToFile(events, "{\"event\":\"end\"}\n", &error)) << error;
  EXPECT_EQ(Contents(events), "{\"event\":\"start\"}\n{\"event\":\"end\"}\n");
  // Only the two files: no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vcl::win32::Widen(folder.Path())),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_TRUE(vcl::FolderWritable(report, &error)) << error;
  const std::string missing = folder.File(L"missing\\r.json");
  EXPECT_FALSE(vcl::WriteFileAtomically(missing, "x", &error));
  EXPECT_FALSE(vcl::FolderWritable(missing, &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_GE(vcl::OnlineProcessorCount(), 1u);
  EXPECT_GE(vcl::SystemProcessorNumber(0), 0);
  EXPECT_EQ(vcl::SystemProcessorNumber(4096), -1);
  EXPECT_FALSE(vcl::HostName().empty());
}

std::string Formatted(const SYSTEMTIME& st, bool withTime) {
  wchar_t date[128], time[128];
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128);
  std::string text = vcl::win32::Narrow(date);
  if (withTime) text += ' ' + vcl::win32::Narrow(time);
  return text;
}

TEST(Dates, TheUsersShortDateAndLongTimeAndNoTimeAtMidnight) {
  SYSTEMTIME st{};
  st.wYear = 2026, st.wMonth = 12, st.wDay = 15, st.wHour = 13, st.wMinute = 4, st.wSecond = 5;
  EXPECT_EQ(vcl::DateTimeToStr({2026, 12, 15, 13, 4, 5, 0}), Formatted(st, true));
  st.wHour = st.wMinute = st.wSecond = 0;
  EXPECT_EQ(vcl::DateTimeToStr({2026, 12, 15, 0, 0, 0, 0}), Formatted(st, false));
  // A time the system cannot format still gives a text.
  EXPECT_EQ(vcl::DateTimeToStr({2026, 13, 40, 25, 61, 61, 0}), "2026-13-40 25:61:61");
}

TEST(Paths, TheExeNameIsTheRunningProgramsFullPath) {
  vcl::SystemOutside system;
  const std::string exe = system.ExeName();
  ASSERT_GT(exe.size(), 15u);
  EXPECT_EQ(exe.substr(exe.size() - 15), "\\win32_test.exe");
  EXPECT_TRUE(vcl::FileExists(exe));
  EXPECT_GE(system.ProcessorCount(), 1u);
  EXPECT_FALSE(system.ConfigHome().empty());
}

}  // namespace
