// A large array written as a property list, in a program of its own that counts the C library's
// reallocs (the property-list library grows what it builds with realloc): written as XML or
// binary it grows nothing a step at a time, so that its cost is linear in its size, and it
// reads back whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "Foundation/NSPropertyList.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZEPT_GROWTH_UNCOUNTED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEPT_GROWTH_UNCOUNTED 1
#endif

#ifndef ZEPT_GROWTH_UNCOUNTED
namespace {
std::atomic<long> reallocs{0};
}  // namespace

extern "C" void* __libc_realloc(void* p, size_t n);
extern "C" void* realloc(void* p, size_t n) {
  reallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
#endif

namespace {

TEST(PropertyListGrowthTest, ALargeArrayIsWrittenWithoutGrowingItAStepAtATime) {
#ifdef ZEPT_GROWTH_UNCOUNTED
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
  constexpr size_t kItems = 100000;
  std::vector<Value> items;
  items.reserve(kItems);
  for (size_t i = 0; i < kItems; ++i) items.push_back(i % 2 ? Value(true) : Value("item"));
  const Value array = Value::arrayOf(std::move(items));
  for (auto format : {NSPropertyListFormat::XML, NSPropertyListFormat::Binary}) {
    SCOPED_TRACE(format == NSPropertyListFormat::XML ? "XML" : "binary");
    const long before = reallocs.load();
    auto written = NSPropertyListSerialization::dataWithPropertyList(array, format);
    const long grown = reallocs.load() - before;
    ASSERT_TRUE(written);
    // Building the array item by item grew its index once every 128 items: 781 times.
    EXPECT_LT(grown, 16);
    Value back = NSPropertyListSerialization::propertyListWithData(*written);
    ASSERT_TRUE(back.isArray());
    EXPECT_TRUE(propertyListsIdentical(back, array));
  }
#endif
}

}  // namespace
