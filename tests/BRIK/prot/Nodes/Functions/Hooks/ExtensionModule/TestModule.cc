// A native extension the load_extension tests load: it counts the calls of its entries.
// Built twice: with the binding export, and without it (ZEXT_NO_BIND).

#define ZEXT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int gCounts[3] = {0, 0, 0};
}  // namespace

#ifndef ZEXT_NO_BIND
ZEXT_EXPORT void zelora_extension_bind_api(const void*) { ++gCounts[0]; }
#endif

ZEXT_EXPORT void zelora_extension_init(void*) { ++gCounts[1]; }

ZEXT_EXPORT void my_init(void*) { ++gCounts[2]; }

// 0: binds, 1: default entry calls, 2: my_init calls.
ZEXT_EXPORT int zext_test_count(int which) { return which >= 0 && which < 3 ? gCounts[which] : -1; }
