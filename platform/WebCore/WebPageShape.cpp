#include "WebCore/WebPageShape.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace webcore {

namespace {

// The parser's memory: taken in large blocks and given back all at once, so that the parse can
// be left at any point (the parser itself neither bounds nor checks what it allocates) and the
// tree needs no freeing node by node (the parser frees it by recursion).
struct Arena {
  // Blocks double from the first size to the largest: a small page takes little.
  static constexpr size_t kFirstBlock = 64 << 10;
  static constexpr size_t kLargestBlock = 4 << 20;
  static size_t blocksFor(size_t limit) { return 16 + 2 * limit / kLargestBlock; }
  std::vector<void*> blocks;  // room reserved up front: taking a block never allocates
  char* next = nullptr;
  size_t left = 0;
  size_t used = 0;
  size_t limit = 0;
  const std::atomic<bool>* stop = nullptr;
  std::jmp_buf* escape = nullptr;

  ~Arena() {
    for (void* block : blocks) std::free(block);
  }
};

void* arenaAllocate(void* userdata, size_t size) {
  auto* arena = static_cast<Arena*>(userdata);
  size = (size + 15) & ~size_t(15);
  if (size > arena->limit - arena->used ||
      (arena->stop && arena->stop->load(std::memory_order_relaxed)))
    std::longjmp(*arena->escape, 1);
  if (size > arena->left) {
    size_t block =
        std::max(size, std::min(Arena::kLargestBlock,
                                Arena::kFirstBlock << std::min<size_t>(arena->blocks.size(), 16)));
    void* taken = arena->blocks.size() < arena->blocks.capacity() ? std::malloc(block) : nullptr;
    if (!taken) std::longjmp(*arena->escape, 1);
    arena->blocks.push_back(taken);
    arena->next = static_cast<char*>(taken);
    arena->left = block;
  }
  void* out = arena->next;
  arena->next += size;
  arena->left -= size;
  arena->used += size;
  return out;
}

void arenaRelease(void*, void*) {}

// No C++ object lives in this frame: a parse that outgrows its memory leaves by longjmp.
GumboOutput* parseWithin(const GumboOptions* options, const char* html, size_t length,
                         std::jmp_buf* escape) {
  if (setjmp(*escape) != 0) return nullptr;
  return gumbo_parse_with_options(options, html, length);
}

// HTML's non-negative integer: blanks, an optional "+", digits; nothing for anything else.
std::optional<long> nonNegativeInteger(const char* value) {
  if (!value) return std::nullopt;
  const char* p = value;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') ++p;
  if (*p == '+') ++p;
  if (*p < '0' || *p > '9') return std::nullopt;
  long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = std::min(n * 10 + (*p - '0'), 1'000'000L);
  return n;
}

size_t textNodesOf(const char* text) {
  size_t nodes = 0;
  bool inWord = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
    bool blank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f';
    if (blank || (*p >= 0x80 && (*p & 0xC0) != 0x80)) {
      ++nodes;
      inWord = false;
    } else if (*p < 0x80 && !inWord) {
      ++nodes;
      inWord = true;
    }
  }
  return nodes;
}

const char* attributeOf(const GumboElement& element, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&element.attributes, name);
  return a ? a->value : nullptr;
}

}  // namespace

int clampedColumnSpan(const char* value) {
  auto n = nonNegativeInteger(value);
  return n && *n > 0 ? int(std::min(*n, 1000L)) : 1;
}

int clampedRowSpan(const char* value) {
  auto n = nonNegativeInteger(value);
  return n && *n > 0 ? int(std::min(*n, 65534L)) : 1;
}

std::optional<PageShape> measurePage(std::string_view html, size_t memory,
                                     const std::atomic<bool>* stop) {
  Arena arena;
  arena.blocks.reserve(Arena::blocksFor(memory));
  arena.limit = memory;
  arena.stop = stop;
  std::jmp_buf escape;
  arena.escape = &escape;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = arenaAllocate;
  options.deallocator = arenaRelease;
  options.userdata = &arena;
  options.max_errors = 0;
  GumboOutput* output = parseWithin(&options, html.data(), html.size(), &escape);
  if (!output) return std::nullopt;

  struct Table {
    size_t rows = 0;
    size_t columns = 0;  // of its widest row
    size_t spanned = 0;  // columns its cells that span rows take in the rows below
  };
  std::vector<Table> tables;
  struct Open {
    const GumboNode* node;
    size_t depth;
    size_t tableDepth;
    size_t table;  // the table the node lies in, tables.size() for none
  };
  PageShape shape;
  std::vector<Open> open{{output->document, 0, 0, size_t(-1)}};
  while (!open.empty()) {
    Open at = open.back();
    open.pop_back();
    const GumboNode* node = at.node;
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) {
      children = &node->v.document.children;
    } else if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
               node->type == GUMBO_NODE_CDATA) {
      shape.textNodes += textNodesOf(node->v.text.text);
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& element = node->v.element;
      children = &element.children;
      ++shape.elements;
      shape.depth = std::max(shape.depth, ++at.depth);
      if (element.tag == GUMBO_TAG_TABLE) {
        shape.tableDepth = std::max(shape.tableDepth, ++at.tableDepth);
        at.table = tables.size();
        tables.emplace_back();
      } else if (element.tag == GUMBO_TAG_TR && at.table < tables.size()) {
        Table& table = tables[at.table];
        size_t columns = 0;
        for (unsigned i = 0; i < element.children.length; ++i) {
          auto* cell = static_cast<const GumboNode*>(element.children.data[i]);
          if (cell->type != GUMBO_NODE_ELEMENT ||
              (cell->v.element.tag != GUMBO_TAG_TD && cell->v.element.tag != GUMBO_TAG_TH))
            continue;
          size_t span = size_t(clampedColumnSpan(attributeOf(cell->v.element, "colspan")));
          columns += span;
          if (clampedRowSpan(attributeOf(cell->v.element, "rowspan")) > 1) table.spanned += span;
        }
        ++table.rows;
        table.columns = std::max(table.columns, columns);
        shape.largestTable =
            std::max(shape.largestTable, table.rows * (table.columns + table.spanned));
      }
    }
    if (!children) continue;
    for (unsigned i = children->length; i-- > 0;)
      open.push_back(
          {static_cast<const GumboNode*>(children->data[i]), at.depth, at.tableDepth, at.table});
  }
  return shape;
}

}  // namespace webcore
