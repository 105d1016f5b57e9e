#pragma once
// Reference tables for tests, made with the generator, and the small helpers around them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ReferenceFile.h"

// The table part of a generated file, as the workers read it.
template <class Value, class Header>
std::vector<Value> TableOf(const Header& header) {
  TGeneratedFile file = GenerateFile(header);
  EXPECT_EQ(file.Error, "");
  if (file.Bytes.size() < Header::Size) return {};
  std::vector<Value> table((file.Bytes.size() - Header::Size) / sizeof(Value));
  std::memcpy(table.data(), file.Bytes.data() + Header::Size, table.size() * sizeof(Value));
  return table;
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
    std::string pattern = (std::filesystem::temp_directory_path() / "dravenkel-engine-XXXXXX");
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};
