// LoadReferenceData: finds and reads fF.dat and fI.dat into the run state.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/ReferenceFile.h"
#include "engine/RunState.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"

// The installed data folder, relative to the executable's folder.
#ifndef DRAVENKEL_DATA_FROM_BIN
#define DRAVENKEL_DATA_FROM_BIN "../share/dravenkel"
#endif

namespace {

// The first of dir + name that opens for reading with sharing denied, or -1.
int OpenFirst(const std::string& name, const std::vector<std::string>& directories) {
  for (const std::string& dir : directories) {
    int handle = vcl::FileOpen(dir + name, vcl::fmOpenRead | vcl::fmShareExclusive);
    if (handle >= 0) return handle;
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
};

template <class Header, class Value>
void LoadKind(const TKind<Header, Value>& kind, const TLoadHooks& hooks,
              const std::vector<std::string>& directories) {
  const int file = OpenFirst(kind.FileName, directories);
  if (file < 0) {
    if (hooks.NotFound) hooks.NotFound(kind.FileName);
    return;
  }
  Header header{kind.Iterations, kind.Stride, kind.SeedA, kind.SeedB};
  std::uint8_t bytes[Header::Size];
  OverlayHeader(bytes, ReadUpTo(file, bytes, sizeof bytes), header);
  if (header.Stride == 0) {
    vcl::FileClose(file);
    if (hooks.Refused)
      hooks.Refused(kind.FileName);
    else if (hooks.NotFound)
      hooks.NotFound(kind.FileName);
    return;
  }
  kind.Iterations = header.Iterations;
  kind.Stride = header.Stride;
  kind.SeedA = header.SeedA;
  kind.SeedB = header.SeedB;
  std::free(kind.Table);
  kind.Table = nullptr;
  // calloc: a file shorter than its table leaves the rest zero, and the pages it does not
  // reach are never touched.
  const std::size_t size =
      TableBytes(TablePairs(header.Iterations, header.Stride), Header::PairSize);
  void* table = size ? std::calloc(size, 1) : nullptr;
  if (!table) {
    kind.Iterations = 0;
    vcl::FileClose(file);
    if (hooks.AllocationFailed) hooks.AllocationFailed();
    return;
  }
  kind.Table = static_cast<Value*>(table);
  ReadUpTo(file, table, size);
  vcl::FileClose(file);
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
                                       FloatSeedB, FloatReference},
           hooks, directories);
  LoadKind(TKind<TIntHeader, std::int32_t>{"fI.dat", IntIterations, IntStride, IntSeedA, IntSeedB,
                                           IntReference},
           hooks, directories);
}

void TRunState::FreeReferenceData() {
  std::free(FloatReference);
  std::free(IntReference);
  FloatReference = nullptr;
  IntReference = nullptr;
}
