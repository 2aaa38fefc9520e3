// What every fuzz harness checks: a broken invariant stops the process at
// once, so libFuzzer records the input and the corpus replay test fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define RC_FUZZ_CHECK(cond)                                                        \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "%s:%d: fuzz invariant failed: %s\n", __FILE__, __LINE__, \
                   #cond);                                                         \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
