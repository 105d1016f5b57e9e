// Runs a program without a window for a short run and reports what it cost: the shared
// libraries it had loaded (count and size on disk, read from its memory map once it prints
// its first status line) and its peak resident memory (the kernel's maximum, read at its
// end). With two programs, also the ratios of the second to the first.
//
//   headless_bench -- PROGRAM ARGS... [-- PROGRAM ARGS...]
//   headless_bench --peak-rss -- PROGRAM ARGS...   (prints the peak in KiB only)
//
// The benchmark links statically: the started program's peak includes, until it runs its
// own code, the memory of the process that started it, which stays far below its own.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TCost {
  int Status = -1;
  long PeakKiB = 0;
  std::size_t Libraries = 0;
  long long LibraryBytes = 0;
};

// The shared objects mapped into process `pid` now.
std::set<std::string> MappedLibraries(pid_t pid) {
  std::set<std::string> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") != std::string::npos) found.insert(path);
  }
  return found;
}

// Runs `argv` with its standard output on a pipe; reads the map once the first line has come.
TCost Run(const std::vector<std::string>& command) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  TCost cost;
  bool mapped = false;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    if (mapped || std::memchr(buffer, '\n', std::size_t(n)) == nullptr) continue;
    mapped = true;
    for (const std::string& path : MappedLibraries(pid)) {
      struct stat st {};
      if (stat(path.c_str(), &st) == 0) cost.LibraryBytes += st.st_size;
      ++cost.Libraries;
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cost.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  cost.PeakKiB = usage.ru_maxrss;
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  bool peakOnly = false;
  std::vector<std::vector<std::string>> commands;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--peak-rss") == 0)
      peakOnly = true;
    else if (std::strcmp(argv[i], "--") == 0)
      commands.emplace_back();
    else if (!commands.empty())
      commands.back().push_back(argv[i]);
  }
  if (commands.empty() || commands.front().empty() || (peakOnly && commands.size() != 1)) {
    std::fprintf(stderr,
                 "usage: headless_bench [--peak-rss] -- PROGRAM ARGS... [-- PROGRAM ARGS...]\n");
    return 64;
  }
  std::vector<TCost> costs;
  for (const auto& command : commands) {
    costs.push_back(Run(command));
    if (costs.back().Status != 0) {
      std::fprintf(stderr, "headless_bench: %s exited %d\n", command[0].c_str(),
                   costs.back().Status);
      return 1;
    }
  }
  if (peakOnly) {
    std::printf("%ld\n", costs[0].PeakKiB);
    return 0;
  }
  std::printf("%-40s %10s %14s %14s\n", "program", "libraries", "library MiB", "peak RSS MiB");
  for (std::size_t k = 0; k < commands.size(); ++k)
    std::printf("%-40s %10zu %14.1f %14.1f\n", commands[k][0].c_str(), costs[k].Libraries,
                costs[k].LibraryBytes / 1048576.0, costs[k].PeakKiB / 1024.0);
  if (costs.size() == 2)
    std::printf("ratios (second / first): libraries %.2f, library size %.2f, peak RSS %.2f\n",
                double(costs[1].Libraries) / double(costs[0].Libraries),
                double(costs[1].LibraryBytes) / double(costs[0].LibraryBytes),
                double(costs[1].PeakKiB) / double(costs[0].PeakKiB));
  return 0;
}
