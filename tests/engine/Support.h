#pragma once
// Helpers of the engine tests: reference tables made with the generator, temporary
// directories, waiting for threads and reading where they are pinned.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/ReferenceFile.h"
#include "vcl/Classes.h"

// The table part of a generated file, as the workers read it.
template <class Value, class Header>
std::vector<Value> TableOf(const Header& header) {
  TGeneratedFile file = GenerateFile(header);
  EXPECT_EQ(file.Error, "");
  return TableValues<Value>(file.Bytes, Header::Size);
}

inline std::vector<double> FloatTable(const TFloatHeader& h) {
  return TableOf<double>(h);
}
inline std::vector<std::int32_t> IntTable(const TIntHeader& h) {
  return TableOf<std::int32_t>(h);
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp: the first free name of a counter that starts at a clock reading.
    auto n = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt, ++n) {
      auto candidate =
          std::filesystem::temp_directory_path() / ("dravenkel-engine-" + std::to_string(n));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) m_path = candidate;
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "dravenkel-engine-XXXXXX");
    m_path = mkdtemp(pattern.data()) ? pattern : "";
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& path() const {
    return m_path;
  }
  std::string dir() const {
    return m_path.string() + "/";
  }

 private:
  std::filesystem::path m_path;
};

// Polls `condition` for up to five seconds.
template <class Condition>
bool Eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

#ifndef _WIN32
// The processors a task (0: the process's main thread) may run on, in the system's order.
inline std::vector<int> PinnedTo(vcl::THandle task = 0) {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(task ? pid_t(task) : getpid(), sizeof set, &set);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}
#endif
