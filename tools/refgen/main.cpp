// refgen: writes a reference data file (fF.dat or fI.dat) for the four header values given,
// computing the table with the workers' own recurrence and ending it with a checksum of the
// whole. Refuses values whose pass would fault, naming the iteration.
//
//   refgen float ITERATIONS STRIDE SEED_A SEED_B OUTPUT
//   refgen int   ITERATIONS STRIDE SEED_A SEED_B OUTPUT
//
// It also chooses the seeds for detection power (tools/refgen/Choose.h), printing the chosen
// header last:
//
//   refgen choose float|int ITERATIONS STRIDE [FAULTS [SEED]]
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "engine/ReferenceFile.h"
#include "tools/refgen/Choose.h"

namespace {

template <class T>
std::optional<T> ParseInteger(const char* text) {
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < std::numeric_limits<T>::min() ||
      value > std::numeric_limits<T>::max())
    return std::nullopt;
  return T(value);
}

std::optional<double> ParseDouble(const char* text) {
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  // A subnormal value comes with ERANGE too; only an overflow or an underflow to zero fails.
  const bool outOfRange = errno == ERANGE && (value == 0 || std::isinf(value));
  if (outOfRange || end == text || *end != '\0') return std::nullopt;
  return value;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "refgen: %s\n", message.c_str());
  return 1;
}

// Writes beside the target and renames, so a failed run never leaves a partial file.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

int Choose(int argc, char** argv) {
  const std::string kind = argc > 2 ? argv[2] : "";
  if (argc < 5 || argc > 7 || (kind != "float" && kind != "int"))
    return Fail("usage: refgen choose float|int ITERATIONS STRIDE [FAULTS [SEED]]");
  auto iterations = ParseInteger<std::uint32_t>(argv[3]);
  auto stride = ParseInteger<std::uint32_t>(argv[4]);
  auto faults = argc > 5 ? ParseInteger<std::int64_t>(argv[5]) : std::optional<std::int64_t>(20000);
  auto seed =
      argc > 6 ? ParseInteger<std::int64_t>(argv[6]) : std::optional<std::int64_t>(20261216);
  if (!iterations || !stride || *stride == 0 || !faults || *faults <= 0 || !seed || *seed < 0)
    return Fail("ITERATIONS, STRIDE (not 0), FAULTS (positive) and SEED must be integers");
  return ChooseSeeds(kind == "float", *iterations, *stride, std::uint64_t(*faults),
                     std::uint64_t(*seed));
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "choose") return Choose(argc, argv);
  if (argc != 7 || (std::string(argv[1]) != "float" && std::string(argv[1]) != "int"))
    return Fail("usage: refgen float|int ITERATIONS STRIDE SEED_A SEED_B OUTPUT");
  const bool isFloat = std::string(argv[1]) == "float";
  auto iterations = ParseInteger<std::uint32_t>(argv[2]);
  auto stride = ParseInteger<std::uint32_t>(argv[3]);
  if (!iterations || !stride) return Fail("ITERATIONS and STRIDE must be integers 0 to 4294967295");
  TGeneratedFile file;
  try {
    if (isFloat) {
      auto a = ParseDouble(argv[4]), b = ParseDouble(argv[5]);
      if (!a || !b) return Fail("SEED_A and SEED_B must be numbers");
      file = GenerateFile(TFloatHeader{*iterations, *stride, *a, *b});
    } else {
      auto a = ParseInteger<std::int32_t>(argv[4]), b = ParseInteger<std::int32_t>(argv[5]);
      if (!a || !b) return Fail("SEED_A and SEED_B must be integers -2147483648 to 2147483647");
      file = GenerateFile(TIntHeader{*iterations, *stride, *a, *b});
    }
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory for the table");
  }
  if (!file.Error.empty())
    return Fail(std::string(isFloat ? "floating-point" : "integer") +
                " header refused: " + file.Error);
  // The checksum lets the loader refuse a damaged table instead of blaming the processor.
  AppendChecksum(file.Bytes);
  if (!WriteFile(argv[6], file.Bytes)) return Fail(std::string("cannot write ") + argv[6]);
  return 0;
}
