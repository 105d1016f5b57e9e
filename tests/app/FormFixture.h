#pragma once
// A fixture for tests of the main window without a display: the seam's test double, a
// private folder holding the executable's directory (where the log goes), the working
// directory (where the data files are looked for) and HOME/XDG_CONFIG_HOME (the settings
// store and autostart entries). Nothing reaches the real user's files, the system bus or a
// loudspeaker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Unit1.h"
#include "engine/ReferenceFile.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"
#include "tests/support/TempDir.h"
#include "vcl/testing/FormDriver.h"
#include "vcl/testing/TestOutside.h"

namespace apptest {

// The test double, with hooks to see the program's state at the moment of a call: every
// shutdown request, every reading of the clock (the log reads it once for each line) and
// every thread call (a TThread's creation, placement or resumption).
class Outside : public vcl::TestOutside {
 public:
  std::function<void()> onShutdown;
  std::function<void()> onNow;
  std::function<void(vcl::TThreadCall)> onThreadCall;
  void RequestShutdown(const std::string& message) override {
    vcl::TestOutside::RequestShutdown(message);
    if (onShutdown) onShutdown();
  }
  vcl::TLocalTime Now() override {
    if (onNow) onNow();
    return vcl::TestOutside::Now();
  }
  void ThreadCalled(vcl::TThreadCall call, std::uintptr_t thread, std::int64_t value) override {
    if (onThreadCall) onThreadCall(call);
    vcl::TestOutside::ThreadCalled(call, thread, value);
  }
};

// Small reference files: a few thousand iterations a pass, from the generator, with the
// checksum it writes.
inline const TFloatHeader SmallFloat{2000, 100, -1.7, 2.3};
inline const TIntHeader SmallInt{2000, 100, 1009, -2003};

template <class Header>
std::vector<std::uint8_t> Generated(const Header& h) {
  std::vector<std::uint8_t> bytes = GenerateFile(h).Bytes;
  AppendChecksum(bytes);
  return bytes;
}

// Changes the second expected p of a generated file without a checksum (the first pair is
// what the loader checks against the seeds), so the file is still taken and every worker of
// its kind counts an error at iteration Stride of every pass.
template <class Header>
std::vector<std::uint8_t> Corrupted(const Header& h) {
  std::vector<std::uint8_t> bytes = GenerateFile(h).Bytes;
  bytes.at(Header::Size + Header::PairSize) ^= 1;
  return bytes;
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "work");
    outside.exeName = dir / "bin/Dravenkel";
    outside.configHome = dir / "home/.config";
    outside.stateHome = dir / "home/.local/state";
    outside.processors = 1;
    previousDir = fs::current_path();
    fs::current_path(dir / "work");
    LastErrorTotal = 1;
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Dravenkel");
  }

  void TearDown() override {
    if (Form1) {
      Form1->StopWorkers();
      Form1->FreeReferenceData();
      Form1->Free();
    }
    std::filesystem::current_path(previousDir);
  }

  // Creates the window as the entry point does: constructed, then FormCreate.
  TForm1& Create() {
    vcl::Application->CreateForm(Form1);
    return *Form1;
  }

  void WriteData(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    testsupport::WriteFile(dir / ("work/" + name), std::string(bytes.begin(), bytes.end()));
  }

  std::string LogPath() const { return dir / "bin/Dravenkel.log"; }
  std::string Log() const { return testsupport::ReadFile(LogPath()).value_or(""); }
  // The log's messages, in order, time stamps cut off.
  std::vector<std::string> LogMessages() const {
    std::vector<std::string> messages;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);)
      messages.push_back(line.substr(0, line.find(": \t ")));
    return messages;
  }

  // Makes every worker leave its loop, keeping it in its slot: from then on only the test
  // writes the error counters.
  void QuietWorkers() {
    TForm1& f = *Form1;
    for (std::uint32_t i = 0; i < f.ProcessorCount; ++i) {
      if (f.FloatWorkers[i]) f.FloatWorkers[i]->Terminate();
      if (f.IntWorkers[i]) f.IntWorkers[i]->Terminate();
    }
    for (std::uint32_t i = 0; i < f.ProcessorCount; ++i) {
      if (f.FloatWorkers[i]) WaitUntil([&] { return f.FloatWorkers[i]->Ended(); });
      if (f.IntWorkers[i]) WaitUntil([&] { return f.IntWorkers[i]->Ended(); });
    }
  }

  static void WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  testsupport::TempDir dir{true};
  Outside outside;
  std::filesystem::path previousDir;
};

}  // namespace apptest
