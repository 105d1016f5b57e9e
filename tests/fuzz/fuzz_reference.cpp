// Fuzzes the reference data loader: any bytes, read as fF.dat and as fI.dat, are either
// refused with a reason and nothing kept, or loaded as a table that the file wholly holds,
// whose first pair is what the seeds give, and whose checksum matches where the file ends
// with one.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"
#include "engine/ReferenceFile.h"
#include "engine/RunState.h"
#include "engine/Sha256.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// A private folder for the two files, made once per run.
const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/dravenkel-fuzz-XXXXXX";
    Check(mkdtemp(pattern) != nullptr, "a temporary folder");
    return std::string(pattern) + "/";
  }();
  return folder;
}

// A new file each time: truncating a file that holds data makes some file systems (ext4)
// flush it at close, which would slow every run down to the disk's pace.
void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  Check(fd >= 0, "open for writing");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    Check(n > 0, "write");
    done += std::size_t(n);
  }
  close(fd);
}

// The first iteration's p and q, computed apart from the loader.
void FirstPair(const TFloatHeader& h, double& p, double& q) {
  TCheckArithmetic unit;
  double x = FloatStart, y = FloatStart;
  FloatStep(x, y, h.SeedA, h.SeedB, p, q);
}
void FirstPair(const TIntHeader& h, std::int32_t& p, std::int32_t& q) {
  std::int32_t x = IntStart, y = IntStart;
  Check(IntStep(x, y, h.SeedA, h.SeedB, p, q), "a loaded file's first iteration runs");
}

template <class Header, class Value>
void CheckKind(const std::uint8_t* data, std::size_t size, bool refused, std::uint32_t iterations,
               std::uint32_t stride, Value seedA, Value seedB, const Value* table, bool verified) {
  Header h;
  const std::uint8_t* tail = size >= ChecksumSize ? data + size - ChecksumSize : data;
  const bool sealed = HasChecksum(tail, size, Header::Size);
  const std::size_t content = sealed ? size - ChecksumSize : size;
  bool trusted = FileFault(data, content, content, h).empty();
  if (trusted && sealed) {
    TSha256 sha;
    sha.Add(data, content);
    trusted = ChecksumMatches(tail, sha.Finish());
  }
  Check(trusted != refused, "the loader, FileFault and the checksum agree");
  Check(verified == (trusted && sealed), "verified exactly when the checksum matched");
  if (refused) {
    Check(table == nullptr && iterations == 0 && stride == 0, "a refused file leaves nothing");
    return;
  }
  Check(table != nullptr, "a trusted file's table is loaded");
  Check(iterations == h.Iterations && iterations > 0 && stride == h.Stride && stride > 0,
        "the header as the file holds it");
  Check(std::memcmp(&seedA, &h.SeedA, sizeof seedA) == 0 &&
            std::memcmp(&seedB, &h.SeedB, sizeof seedB) == 0,
        "the seeds as the file holds them");
  const std::uint64_t bytes = TablePairs(h.Iterations, h.Stride) * Header::PairSize;
  Check(Header::Size + bytes <= content, "the file holds its whole table before any checksum");
  Check(std::memcmp(table, data + Header::Size, bytes) == 0, "the table as the file holds it");
  Value p, q;
  FirstPair(h, p, q);
  Check(table[0] == p && table[1] == q, "the first pair is what the seeds give");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Write(Folder() + "fF.dat", data, size);
  Write(Folder() + "fI.dat", data, size);
  bool refused[2] = {false, false};
  TLoadHooks hooks;
  hooks.Refused = [&](const std::string& file, const std::string& why) {
    Check(!why.empty(), "a refusal says why");
    refused[file.ends_with("fI.dat")] = true;
  };
  hooks.NotFound = [](const std::string&) { Check(false, "both files are there"); };
  // An input holds at most a few MiB: never a table too large to allocate.
  hooks.AllocationFailed = [](const std::string&) { Check(false, "no allocation fails"); };
  TRunState state;
  state.LoadReferenceData(hooks, {Folder()});
  CheckKind<TFloatHeader>(data, size, refused[0], state.FloatIterations, state.FloatStride,
                          state.FloatSeedA, state.FloatSeedB, state.FloatReference,
                          state.FloatVerified);
  CheckKind<TIntHeader>(data, size, refused[1], state.IntIterations, state.IntStride,
                        state.IntSeedA, state.IntSeedB, state.IntReference, state.IntVerified);
  state.FreeReferenceData();
  return 0;
}
