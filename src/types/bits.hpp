// The bit pattern of a value read as another type of the same size.
#pragma once

namespace ninthwise {

// What std::bit_cast gives, from the compiler's builtin behind it, which
// every compiler this builds with has: the libc++ of the WebAssembly build
// lacks std::bit_cast itself.
template <class To, class From>
constexpr To bit_pattern(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "a bit pattern keeps its size");
  return __builtin_bit_cast(To, from);
}

}  // namespace ninthwise
