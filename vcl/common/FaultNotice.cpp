/*
 * Holds the notice in two fixed static buffers: StoreNotice fills the one not published and then
 * switches the index to it, and ComposeNotice puts the published texts around the fault's words.
 * Storing takes a mutex, while composing touches only atomics and plain arrays, which keeps it
 * usable in a signal handler.
 */
#include "vcl/common/FaultNotice.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vcl::faults {
namespace {

struct Notice {
  char path[4096];
  char before[512];
  char after[512];
};
Notice notices[2];
std::atomic<int> currentNotice{-1};
std::atomic<bool> composed{false};
std::mutex writers;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Cuts the text to size - 1 bytes so that the terminator fits: 600 bytes into a 512-byte field
// keep 511.
void Copy(char* to, std::size_t size, const std::string& text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::copy_n(text.data(), n, to);
  to[n] = '\0';
}

void Append(char* line, std::size_t& used, std::size_t size, const char* text) {
  while (*text && used < size) line[used++] = *text++;
}

}  // namespace

void StoreNotice(const std::string& path, const std::string& before, const std::string& after) {
  std::lock_guard<std::mutex> hold(writers);
  const int next = currentNotice.load() == 0 ? 1 : 0;
  Notice& notice = notices[next];
  Copy(notice.path, sizeof notice.path, path.size() < sizeof notice.path ? path : std::string());
  Copy(notice.before, sizeof notice.before, before);
  Copy(notice.after, sizeof notice.after, after);
  currentNotice.store(next);
}

std::size_t ComposeNotice(const char* words, char* line, std::size_t size, const char** path) {
  const int index = currentNotice.load();
  // The exchange comes last, so a call that finds no usable notice does not use up the single
  // chance.
  if (index < 0 || notices[index].path[0] == '\0' || composed.exchange(true)) return 0;
  const Notice& notice = notices[index];
  std::size_t used = 0;
  Append(line, used, size, notice.before);
  Append(line, used, size, words);
  Append(line, used, size, notice.after);
  *path = notice.path;
  return used;
}

}  // namespace vcl::faults
