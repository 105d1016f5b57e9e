#pragma once
// The live TThreads of this process by kernel thread id, with the priority level each was
// last given, and the nice value of the process's priority class. The priority and
// affinity stand-ins act on a TThread only while it is listed and with `lock` held, so an
// id that the kernel hands to another task after the thread ended is never touched.
#include <sys/types.h>

#include <map>
#include <mutex>

namespace vcl::threads {

struct ThreadTable {
  std::mutex lock;
  std::map<pid_t, int> levels;  // tid -> THREAD_PRIORITY_* level; guarded by lock
  int classNice = 0;            // guarded by lock
};

// The process's one table. Any thread.
ThreadTable& Threads();

}  // namespace vcl::threads
