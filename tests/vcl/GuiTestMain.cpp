// Entry point of the component library's test programs: a private HOME and XDG folders for
// the whole run (Qt and fontconfig write caches there, never in the user's), and Qt's
// offscreen platform unless the run names another (the Xvfb programs ask for xcb).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::TempDir home(true);
  for (const char* dir : {"cache", "data", "runtime"})
    std::filesystem::create_directories(home / dir);
  chmod((home / "runtime").c_str(), 0700);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RUN_ALL_TESTS();
}
