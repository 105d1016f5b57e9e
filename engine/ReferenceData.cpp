// LoadReferenceData: finds and reads fF.dat and fI.dat into the run state.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/ReferenceFile.h"
#include "engine/RunState.h"
#include "engine/Sha256.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"

// The installed data folder, relative to the executable's folder.
#ifndef DRAVENKEL_DATA_FROM_BIN
#define DRAVENKEL_DATA_FROM_BIN "../share/dravenkel"
#endif

namespace {

// The first of dir + name that opens for reading with sharing denied, or -1; `path` is set
// to the one opened.
int OpenFirst(const std::string& name, const std::vector<std::string>& directories,
              std::string& path) {
  for (const std::string& dir : directories) {
    int handle = vcl::FileOpen(dir + name, vcl::fmOpenRead | vcl::fmShareExclusive);
    if (handle >= 0) {
      path = dir + name;
      return handle;
    }
  }
  return -1;
}

// Reads up to `size` bytes, fewer only at the end of the file or on an error.
std::size_t ReadUpTo(int handle, void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    int n = vcl::FileRead(handle, bytes + done, int(std::min<std::size_t>(size - done, INT_MAX)));
    if (n <= 0) break;
    done += std::size_t(n);
  }
  return done;
}

// One kind's half of the loading: the header fields and the table they describe.
template <class Header, class Value>
struct TKind {
  const char* FileName;
  std::uint32_t& Iterations;
  std::uint32_t& Stride;
  decltype(Header::SeedA)& SeedA;
  decltype(Header::SeedB)& SeedB;
  Value*& Table;
  bool& Verified;
};

// Hashes `size` more bytes of the file (those between the table and the trailer, in a file
// that has some); false when they cannot all be read.
bool HashMore(int file, std::uint64_t size, TSha256& sha) {
  std::uint8_t buffer[4096];
  while (size > 0) {
    const std::size_t n =
        ReadUpTo(file, buffer, std::size_t(std::min<std::uint64_t>(size, sizeof buffer)));
    if (n == 0) return false;
    sha.Add(buffer, n);
    size -= n;
  }
  return true;
}

template <class Header, class Value>
void LoadKind(const TKind<Header, Value>& kind, const TLoadHooks& hooks,
              const std::vector<std::string>& directories) {
  std::string path;
  const int file = OpenFirst(kind.FileName, directories, path);
  if (file < 0) {
    if (hooks.NotFound) hooks.NotFound(kind.FileName);
    return;
  }
  auto refuse = [&](const std::string& why) {
    vcl::FileClose(file);
    if (hooks.Refused)
      hooks.Refused(path, why);
    else if (hooks.NotFound)
      hooks.NotFound(path);
  };
  // Everything the file must hold is decided from its length, its trailer, its header and its
  // first pair, before anything is allocated: a damaged file is never trusted, whatever it
  // asks. A file that ends with a checksum trailer holds its header and table before it.
  const std::int64_t fileSize = vcl::FileSeek(file, 0, vcl::fsFromEnd);
  if (fileSize < 0) return refuse("its length cannot be read");
  std::uint8_t tail[ChecksumSize];
  std::uint64_t contentSize = std::uint64_t(fileSize);
  bool checksummed = false;
  if (contentSize >= Header::Size + ChecksumSize) {
    const std::int64_t at = fileSize - std::int64_t(ChecksumSize);
    if (vcl::FileSeek(file, at, vcl::fsFromBeginning) != at ||
        ReadUpTo(file, tail, ChecksumSize) != ChecksumSize)
      return refuse("its end cannot be read");
    checksummed = HasChecksum(tail, contentSize, Header::Size);
    if (checksummed) contentSize -= ChecksumSize;
  }
  if (vcl::FileSeek(file, 0, vcl::fsFromBeginning) != 0) return refuse("its length cannot be read");
  std::uint8_t start[Header::Size + Header::PairSize];
  const std::size_t startSize =
      ReadUpTo(file, start, std::size_t(std::min<std::uint64_t>(sizeof start, contentSize)));
  Header header;
  if (std::string why = FileFault(start, startSize, contentSize, header); !why.empty())
    return refuse(why);

  const std::size_t size =
      TableBytes(TablePairs(header.Iterations, header.Stride), Header::PairSize);
  void* table = size ? std::malloc(size) : nullptr;
  if (!table) {
    std::free(kind.Table);
    kind.Table = nullptr;
    kind.Iterations = 0;
    kind.Stride = header.Stride;
    kind.SeedA = header.SeedA;
    kind.SeedB = header.SeedB;
    kind.Verified = false;
    vcl::FileClose(file);
    if (hooks.AllocationFailed) hooks.AllocationFailed(path);
    return;
  }
  std::memcpy(table, start + Header::Size, Header::PairSize);
  const std::size_t rest = size - Header::PairSize;
  if (ReadUpTo(file, static_cast<std::uint8_t*>(table) + Header::PairSize, rest) != rest) {
    // Shorter now than when its length was taken (or unreadable): not trusted either.
    std::free(table);
    return refuse("it ends before its table (" + std::to_string(fileSize) + " bytes when opened)");
  }
  if (checksummed) {
    TSha256 sha;
    sha.Add(start, Header::Size);
    sha.Add(static_cast<const std::uint8_t*>(table), size);
    const bool read = HashMore(file, contentSize - Header::Size - size, sha);
    if (!read || !ChecksumMatches(tail, sha.Finish())) {
      std::free(table);
      return refuse(read ? ChecksumMismatch : "it ends before its checksum");
    }
  }
  vcl::FileClose(file);
  std::free(kind.Table);
  kind.Table = static_cast<Value*>(table);
  kind.Iterations = header.Iterations;
  kind.Stride = header.Stride;
  kind.SeedA = header.SeedA;
  kind.SeedB = header.SeedB;
  kind.Verified = checksummed;
  if (!checksummed && hooks.Unverified) hooks.Unverified(path);
}

}  // namespace

std::vector<std::string> ReferenceDirectories() {
  std::vector<std::string> directories{""};
  std::string exeDir = vcl::ExtractFilePath(vcl::outside().ExeName());
  if (!exeDir.empty()) {
    directories.push_back(exeDir);
    directories.push_back(exeDir + DRAVENKEL_DATA_FROM_BIN + "/");
  }
  return directories;
}

void TRunState::LoadReferenceData(const TLoadHooks& hooks) {
  LoadReferenceData(hooks, ReferenceDirectories());
}

void TRunState::LoadReferenceData(const TLoadHooks& hooks,
                                  const std::vector<std::string>& directories) {
  LoadKind(TKind<TFloatHeader, double>{"fF.dat", FloatIterations, FloatStride, FloatSeedA,
                                       FloatSeedB, FloatReference, FloatVerified},
           hooks, directories);
  LoadKind(TKind<TIntHeader, std::int32_t>{"fI.dat", IntIterations, IntStride, IntSeedA, IntSeedB,
                                           IntReference, IntVerified},
           hooks, directories);
}

void TRunState::FreeReferenceData() {
  std::free(FloatReference);
  std::free(IntReference);
  FloatReference = nullptr;
  IntReference = nullptr;
}
