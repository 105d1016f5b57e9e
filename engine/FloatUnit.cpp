// Kept out of line: a call boundary guarantees an empty x87 register stack, so fninit
// cannot discard a value the compiler holds there.
#include "engine/FloatUnit.h"

void PrepareFloatUnit() {
  asm volatile("fninit\n\tfldcw %0" : : "m"(CheckControlWord));
}

std::uint16_t FloatControlWord() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

void SetFloatControlWord(std::uint16_t word) {
  asm volatile("fldcw %0" : : "m"(word));
}

TCheckArithmetic::~TCheckArithmetic() {
  asm volatile("fnclex");
  SetFloatControlWord(m_saved);
}
