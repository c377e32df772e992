// Writing a property list in the binary format, whose cost should grow with the list alone: a
// list of distinct texts and a list of one-entry dictionaries, each of 160,000 and 320,000
// members, beside the library's XML writer of the same list, a writer that is linear, the two
// timed side by side (support/SideBySide.h: interleaved, alternating which goes first).  Target:
// cpu_ratio, the binary writer over the XML writer, at most 5 at both sizes (a ratio that would
// grow with the list if the binary writer did not stay linear).  After the timing the bytes each
// side wrote last are read back (by the readers, which share nothing with the writers) and must
// give the list.
//
//   build/default/bench/core/core_bench --benchmark_filter=PropertyList
//   scripts/bench-callgrind build/default/bench/core/core_bench 'BM_BinaryPropertyList/1/160000'
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSPropertyList.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/SideBySide.h"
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

// What is wrong with the bytes a writer made of the list: none, not its format's opening, or
// they do not read back as it.
std::string wrongBytes(const char* writer, std::string_view opening,
                       const std::optional<std::string>& bytes, const Value& list) {
  if (!bytes) return std::string("the ") + writer + " writer did not write the list";
  if (!bytes->starts_with(opening))
    return std::string("the ") + writer + " writer's bytes open with \"" +
           zeptbench::shownBytes(bytes->substr(0, 8)) + "\"";
  if (!NSPropertyListSerialization::propertyListWithData(*bytes).isEqual(list))
    return std::string("the ") + writer + " writer's bytes do not read back as the list";
  return {};
}

// The binary writer beside the XML writer, each answering whether it wrote the list.
void BM_BinaryPropertyList(benchmark::State& state) {
  const Value list = propertyListOfShape(state.range(0), state.range(1));
  std::optional<std::string> binary, xml;
  zeptbench::sideBySide(
      state,
      [&] {
        binary =
            NSPropertyListSerialization::dataWithPropertyList(list, NSPropertyListFormat::Binary);
        return binary.has_value();
      },
      [&] {
        xml = NSPropertyListSerialization::dataWithPropertyList(list, NSPropertyListFormat::XML);
        return xml.has_value();
      });
  if (state.error_occurred()) return;
  std::string wrong = wrongBytes("binary", "bplist00", binary, list);
  if (wrong.empty()) wrong = wrongBytes("XML", "<?xml", xml, list);
  if (zeptbench::failOnWrongResult(state, wrong)) return;
  state.counters["bytes"] = double(binary->size());
  state.counters["xml_bytes"] = double(xml->size());
}
BENCHMARK(BM_BinaryPropertyList)
    ->ArgsProduct({{0, 1}, {160000, 320000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(5));

// A ratio that does not grow from 160,000 to 320,000 members says the binary writer does not
// either (the library's binary writer was 20 times the XML writer at 160,000 and 50 times at
// 320,000).
const zeptbench::Aims kPropertyListAims{
    {"BM_BinaryPropertyList", "cpu_ratio", zeptbench::atMost(5)},
};

}  // namespace
