#pragma once
// Runs a piece of a test in a forked child process and hands back what it returns, for
// checks that change process-wide state (resource limits, signal dispositions, the user
// id) or that must see the system as an ordinary user does. The parent asserts on the text.
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// The user id an unprivileged child runs as when the test runs as root ("nobody").
inline constexpr uid_t kUnprivilegedId = 65534;

// Runs `body` in a child. With `unprivileged`, a child of root first gives `tree` (a test's
// temporary folder) to kUnprivilegedId and drops to it, so permission bits bind as they do
// for a user. Returns what `body` returned, or a text starting with "child failed" when the
// child could not run it (crashed, killed, or could not drop its rights).
inline std::string RunInChild(const std::function<std::string()>& body, bool unprivileged = false,
                              const std::string& tree = {}) {
  int fds[2];
  if (pipe(fds) != 0) return "child failed: pipe";
  if (unprivileged && geteuid() == 0 && !tree.empty()) {
    std::error_code ec;
    chown(tree.c_str(), kUnprivilegedId, kUnprivilegedId);
    for (auto& e : std::filesystem::recursive_directory_iterator(tree, ec))
      lchown(e.path().c_str(), kUnprivilegedId, kUnprivilegedId);
  }
  pid_t pid = fork();
  if (pid < 0) return "child failed: fork";
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
         setuid(kUnprivilegedId) != 0)) {
      out = "child failed: cannot drop rights";
    } else {
      try {
        out = body();
      } catch (const std::exception& e) {
        out = std::string("child failed: exception ") + e.what();
      }
    }
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + result;
  return result;
}

}  // namespace testsupport
