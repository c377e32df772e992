// Writing a property list in the binary format, whose cost should grow with the list alone: a
// list of distinct texts and a list of one-entry dictionaries, each of 160,000 and 320,000
// members, beside the library's XML writer of the same lists, a writer that is linear.  Target:
// the binary writer at most 5 times the XML writer of the same list at both sizes (a ratio that
// would grow with the list if the binary writer did not stay linear).  After the timing the bytes
// written are read back (by the reader, which shares nothing with the writer) and must give the
// list.
//
//   build/default/bench/core/core_bench --benchmark_filter=PropertyList
//   scripts/bench-callgrind build/default/bench/core/core_bench 'BM_BinaryPropertyList/1/160000'
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSPropertyList.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/WrongResult.h"

namespace {

// Shape 0: distinct texts; 1: dictionaries of one key, the key shared.
Value propertyListOfShape(int64_t shape, int64_t members) {
  std::vector<Value> items;
  items.reserve(size_t(members));
  for (int64_t i = 0; i < members; ++i) {
    if (shape == 0)
      items.push_back(Value("member " + std::to_string(i)));
    else
      items.push_back(Value::dictionaryOf({{"id", Value((long long)i)}}));
  }
  return Value(std::make_shared<NSMutableArray>(std::move(items)));
}

void writeList(benchmark::State& state, NSPropertyListFormat format) {
  const Value list = propertyListOfShape(state.range(0), state.range(1));
  std::optional<std::string> bytes;
  for (auto _ : state) {
    bytes = NSPropertyListSerialization::dataWithPropertyList(list, format);
    benchmark::DoNotOptimize(bytes);
  }
  if (!bytes) {
    state.SkipWithError("the list was not written");
    return;
  }
  const Value back = NSPropertyListSerialization::propertyListWithData(*bytes);
  zeptbench::failOnWrongResult(
      state, back.isEqual(list) ? "" : "the bytes written do not read back as the list");
  state.counters["bytes"] = double(bytes->size());
}

void BM_BinaryPropertyList(benchmark::State& state) {
  writeList(state, NSPropertyListFormat::Binary);
}
void BM_XMLPropertyList(benchmark::State& state) {
  writeList(state, NSPropertyListFormat::XML);
}

void listSizes(benchmark::internal::Benchmark* b) {
  for (int64_t shape : {0, 1})
    for (int64_t members : {160000, 320000}) b->Args({shape, members});
  b->Unit(benchmark::kMillisecond)->Iterations(zeptbench::iterations(5));
}

BENCHMARK(BM_BinaryPropertyList)->Apply(listSizes);
BENCHMARK(BM_XMLPropertyList)->Apply(listSizes);

// Each beside the XML writer of the same list, which grows with the list alone: a ratio that
// does not grow from 160,000 to 320,000 members says the binary writer does not either (the
// library's binary writer was 20 times the XML writer at 160,000 and 50 times at 320,000).
const zeptbench::Aims kPropertyListAims{
    {"BM_BinaryPropertyList/0/160000", zeptbench::kCpuMs, zeptbench::atMost(5),
     "BM_XMLPropertyList/0/160000"},
    {"BM_BinaryPropertyList/0/320000", zeptbench::kCpuMs, zeptbench::atMost(5),
     "BM_XMLPropertyList/0/320000"},
    {"BM_BinaryPropertyList/1/160000", zeptbench::kCpuMs, zeptbench::atMost(5),
     "BM_XMLPropertyList/1/160000"},
    {"BM_BinaryPropertyList/1/320000", zeptbench::kCpuMs, zeptbench::atMost(5),
     "BM_XMLPropertyList/1/320000"},
};

}  // namespace
