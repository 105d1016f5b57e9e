#pragma once
// SHA-256 (FIPS 180-4) of a byte string, as 64 lower-case hexadecimal digits: the digests
// of the reference data that a run without a window reports.
#include <cstddef>
#include <cstdint>
#include <string>

std::string Sha256Hex(const std::uint8_t* data, std::size_t size);
