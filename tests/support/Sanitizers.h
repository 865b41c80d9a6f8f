#pragma once
// Whether this test program runs under AddressSanitizer and UndefinedBehaviorSanitizer (the
// build says so; the compilers' own marks differ): the long runs are left to the release build.

namespace sc::test {

#if defined(STORMCITY_SANITIZED)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace sc::test
