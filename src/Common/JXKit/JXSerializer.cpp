/*
 * Turns a Value tree into JSON, returned as a string or as data. serialize builds a fresh
 * JXEncodeState and checks the top-level kind against the encode options. writeObject then
 * recurses through arrays, dictionaries, strings and numbers, appending everything to one output
 * string. The first failure records an error and unwinds with false. Kinds without a JSON form go
 * to the caller's block or, when a delegate is given, its selector, and the replacement is written
 * in their place. Shared dictionary keys are cached by address, so a repeated key is copied from
 * its earlier output.
 */
#include "Common/JXKit/JXSerializer.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Common/JXKit/JXArray.h"
#include "Common/JXKit/JXDictionary.h"
#include "Common/JXKit/JXKey.h"
#include "Common/JXKit/JXUTF8.h"
#include "Foundation/NSObject.h"

namespace {

// Slots in each call's key cache; a power of two, so writeKey picks a slot by masking with
// kEncodeCacheEntries - 1.
constexpr size_t kEncodeCacheEntries = 1024;

// Bytes written as they are: printable ASCII other than '"' and '\' (and '/' when slashes are
// escaped).
struct PlainByteTable {
  // Indexed by byte value; bytes below 0x20 and from 0x80 up stay false, so control characters and
  // every multi-byte UTF-8 sequence end the fast run in writeString.
  bool plain[256];
  constexpr explicit PlainByteTable(bool escapeSlash) : plain() {
    for (int c = 0x20; c < 0x80; ++c)
      plain[c] = c != '"' && c != '\\' && !(escapeSlash && c == '/');
  }
};
// Both tables are built at compile time; writeString picks one per call from JXWriteSlashEscaped.
constexpr PlainByteTable kPlainBytes(false);
constexpr PlainByteTable kPlainSlashEscaped(true);

// The kinds writeObject has no JSON form for; used to reject a formatter's replacement that would
// itself need formatting.
bool isUnsupported(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil:
    case Value::Kind::Data:
    case Value::Kind::Date:
    case Value::Kind::Object:
      return true;
    default:
      return false;
  }
}

// Ordering by UTF-16 units, as the platform's compare: orders the keys: like code point order,
// except that characters above U+FFFF (surrogate pairs) sort before U+E000-U+FFFF.
bool utf16Less(const std::string& a, const std::string& b) {
  // Finds the first differing byte; when one string is a prefix of the other, the shorter sorts
  // first.
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() < b.size();
  // Backs up over continuation bytes (10xxxxxx) to the lead byte of the character holding the
  // first difference; bytes before i are equal, so a[s] and b[s] agree until s reaches i.
  size_t s = i;
  while (s > 0 && (static_cast<unsigned char>(a[s]) & 0xC0) == 0x80) --s;
  const unsigned char la = static_cast<unsigned char>(a[s]);
  const unsigned char lb = static_cast<unsigned char>(b[s]);
  // Example: U+1F600 (lead F0) against U+E000 (lead EE): UTF-8 bytes put U+E000 first, but the
  // UTF-16 high surrogate 0xD83D is below 0xE000, so the supplementary character sorts first.
  const bool aSupplementary = la >= 0xF0, bSupplementary = lb >= 0xF0;
  const bool aHighBMP = la == 0xEE || la == 0xEF, bHighBMP = lb == 0xEE || lb == 0xEF;
  if (aSupplementary && bHighBMP) return true;
  if (bSupplementary && aHighBMP) return false;
  // In every other case UTF-8 byte order already matches UTF-16 unit order.
  return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
}

}  // namespace

// A string object written earlier in this call, and where its text stands in the output.  The
// entry holds the object, so that its address cannot be reused by another object meanwhile.
struct JXEncodeCache {
  JXKeyRef object;
  size_t offset = 0;
  size_t length = 0;
};

// All the state of one serialize call: the growing output, the key cache, options, formatter hooks
// and the first error.
struct JXEncodeState {
  std::string out;
  std::array<JXEncodeCache, kEncodeCacheEntries> cache;
  JXSerializeOptionFlags options = 0;
  JXEncodeOptionType encodeOption = 0;
  unsigned depth = 0;
  NSErrorPtr error;
  // Point at the caller's arguments to serialize, so they are valid only during that call.
  const JXUnsupportedClassBlock* block = nullptr;
  const JXUnsupportedClassSelector* selector = nullptr;
  bool hasDelegate = false;

  // Keeps only the first error, so the message reported is the one that stopped the output;
  // returns false so callers can return fail(...) directly.
  bool fail(std::string message) {
    if (!error) error = NSError::withDescription(JXErrorDomain, -1, std::move(message));
    return false;
  }

  bool indented() const { return options & JXWriteIndented; }

  void newLineAndIndent() {
    out += '\n';
    // Two spaces per open container: depth 2 gives a newline and four spaces.
    out.append(size_t(depth) * 2, ' ');
  }

  // ---- strings ----

  void appendEscapedUnit(uint32_t unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%4.4x", unsigned(unit));
    out.append(buf, 6);
  }

  bool writeString(std::string_view s, bool quotes) {
    // Reserves for every byte doubling plus slack, so the appends below rarely reallocate.
    const size_t need = out.size() + 2 * s.size() + 256;
    if (out.capacity() < need) out.reserve(need + 1024);
    const bool* plain =
        (options & JXWriteSlashEscaped) ? kPlainSlashEscaped.plain : kPlainBytes.plain;
    const bool asciiOnly = options & JXWriteAsciiOnly;
    if (quotes) out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
      const unsigned char* run = p;
      while (p < end && plain[*p]) ++p;
      out.append(reinterpret_cast<const char*>(run), size_t(p - run));
      if (p >= end) break;
      const unsigned char c = *p;
      if (c < 0x80) {
        switch (c) {
          case '"':
            out += "\\\"";
            break;
          case '\\':
            out += "\\\\";
            break;
          case '/':
            out += "\\/";
            break;
          case '\b':
            out += "\\b";
            break;
          case '\t':
            out += "\\t";
            break;
          case '\n':
            out += "\\n";
            break;
          case '\f':
            out += "\\f";
            break;
          case '\r':
            out += "\\r";
            break;
          default:
            appendEscapedUnit(c);
            break;
        }
        ++p;
        continue;
      }
      // sequenceLength returns 0 for bytes that are not a well-formed sequence; classify then says
      // how many bytes to consume and whether they form a noncharacter rather than invalid bytes.
      size_t n = jxutf8::sequenceLength(p, end);
      bool noncharacter = false;
      if (!n) {
        const jxutf8::Fault fault = jxutf8::classify(p, end);
        if (!fault.noncharacter) {
          // Bytes that are not UTF-8 cannot be converted: they become a question mark.
          out += '?';
          p += fault.length;
          continue;
        }
        n = fault.length;
        noncharacter = true;
      }
      // Without ASCII-only the bytes are copied unchanged, noncharacters included; with it a
      // noncharacter fails the whole call.
      if (!asciiOnly) {
        out.append(reinterpret_cast<const char*>(p), n);
      } else {
        if (noncharacter) return fail("Error converting UTF8.");
        const uint32_t cp = jxutf8::decode(p, n);
        if (cp < 0x10000) {
          appendEscapedUnit(cp);
        } else {
          appendEscapedUnit(0xD800 + ((cp - 0x10000) >> 10));
          appendEscapedUnit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
      }
      p += n;
    }
    if (quotes) out += '"';
    return true;
  }

  // Dictionary keys of the reader's containers are shared objects: a key written before is
  // copied from its earlier text.
  bool writeKey(const JXKeyRef& key) {
    // The slot comes from the key object's address, masked into 0..1023; a slot holds one key, and
    // another key landing there replaces it.
    const auto a = reinterpret_cast<uintptr_t>(key.get());
    JXEncodeCache& entry = cache[(((a >> 9) ^ (a >> 21)) + (a >> 4)) & (kEncodeCacheEntries - 1)];
    if (entry.object == key) {
      // Reserves before copying from out's own buffer, so growth cannot move the source bytes
      // during the append.
      if (out.capacity() < out.size() + entry.length) out.reserve(2 * (out.size() + entry.length));
      out.append(out.data() + entry.offset, entry.length);
      return true;
    }
    const size_t start = out.size();
    // On a miss the quoted, escaped text is written and its span recorded, so a later hit
    // reproduces the same escaping.
    if (!writeString(key->text(), true)) return false;
    entry.object = key;
    entry.offset = start;
    entry.length = out.size() - start;
    return true;
  }

  // ---- numbers ----

  template <class T>
  void appendNumber(T value) {
    char buf[32];
    // to_chars is locale-free; 32 bytes hold any 64-bit integer with its sign.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
  }

  bool writeDouble(double d) {
    if (!std::isfinite(d))
      return fail("Floating point values must be finite.  JSON does not support NaN or Infinity.");
    // As "%.17g", without the locale's decimal point.
    char buf[40];
    // Seventeen significant digits in general format; e.g. 0.1 is written as 0.10000000000000001.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
    out.append(buf, size_t(r.ptr - buf));
    return true;
  }

  // ---- containers ----

  bool enter() {
    // depth counts the containers now open, this one included; close lowers it. Beyond
    // JXMaxNestingDepth the call fails instead of recursing.
    if (++depth > JXMaxNestingDepth) return fail(std::string(JXMaxNestingDepthMessage));
    return true;
  }

  void open(char bracket) {
    out += bracket;
    if (indented()) newLineAndIndent();
  }
  void separator() {
    out += ',';
    if (indented()) newLineAndIndent();
  }
  // Lowers depth before the newline so the bracket lines up with its parent: indented [1,2]
  // becomes "[\n  1,\n  2\n]".
  void close(char bracket) {
    --depth;
    if (indented()) newLineAndIndent();
    out += bracket;
  }

  bool writeArray(const NSArray& array) {
    if (!enter()) return false;
    open('[');
    const size_t n = array.count();
    for (size_t i = 0; i < n; ++i) {
      if (i) separator();
      // Returns without closing; serialize keeps output only when the whole write succeeds.
      if (!writeObject(array.objectAtIndex(i), false)) return false;
    }
    close(']');
    return true;
  }

  bool writePair(const std::string& key, const JXKeyRef* sharedKey, const Value& object,
                 bool first) {
    if (!first) separator();
    if (!(sharedKey ? writeKey(*sharedKey) : writeString(key, true))) return false;
    out += ':';
    if (indented()) out += ' ';
    return writeObject(object, false);
  }

  bool writeDictionary(const NSDictionary& dictionary) {
    if (!enter()) return false;
    open('{');
    // A JXDictionary is walked through its hash slots, which yields the shared key objects for
    // writeKey; other dictionaries go through their public interface.
    const auto* jx = dynamic_cast<const JXDictionary*>(&dictionary);
    bool ok = true;
    if (indented()) {
      // Keys in sorted order.
      struct Pair {
        const std::string* key;
        const JXKeyRef* sharedKey;
        Value object;
      };
      std::vector<Pair> pairs;
      // Owns a non-JX dictionary's keys so the pointers in pairs stay valid; it is filled before
      // any pointer is taken and left unchanged after.
      std::vector<std::string> keys;
      if (jx) {
        pairs.reserve(jx->count());
        // Empty slots have a null key and are skipped.
        for (size_t slot = 0; slot < jx->capacity(); ++slot) {
          const JXHashTableEntry& e = jx->entryAtSlot(slot);
          if (e.key) pairs.push_back({&e.key->text(), &e.key, e.object});
        }
      } else {
        keys = dictionary.allKeys();
        pairs.reserve(keys.size());
        for (const auto& k : keys) pairs.push_back({&k, nullptr, dictionary.objectForKey(k)});
      }
      // Only indented output sorts keys; compact output keeps slot or enumeration order.
      std::stable_sort(pairs.begin(), pairs.end(),
                       [](const Pair& a, const Pair& b) { return utf16Less(*a.key, *b.key); });
      for (size_t i = 0; ok && i < pairs.size(); ++i)
        ok = writePair(*pairs[i].key, pairs[i].sharedKey, pairs[i].object, i == 0);
    } else if (jx) {
      bool first = true;
      for (size_t slot = 0; ok && slot < jx->capacity(); ++slot) {
        const JXHashTableEntry& e = jx->entryAtSlot(slot);
        if (!e.key) continue;
        ok = writePair(e.key->text(), &e.key, e.object, first);
        first = false;
      }
    } else {
      bool first = true;
      dictionary.enumerate([&](const std::string& key, const Value& object) {
        // enumerate cannot be stopped from the callback, so after a failure the remaining pairs
        // are skipped here.
        if (!ok) return;
        ok = writePair(key, nullptr, object, first);
        first = false;
      });
    }
    if (!ok) return false;
    close('}');
    return true;
  }

  // ---- objects ----

  bool writeObject(const Value& v, bool topLevel) {
    switch (v.kind()) {
      case Value::Kind::String:
        // At top level, JXEncodeOptionStringObjTrimQuotes writes the escaped text without quotes;
        // nested strings keep them.
        return writeString(v.string(),
                           !(topLevel && (encodeOption & JXEncodeOptionStringObjTrimQuotes)));
      case Value::Kind::Bool:
        out += v.boolValue() ? "true" : "false";
        return true;
      case Value::Kind::Char:
      case Value::Kind::Int:
        // Char values are written as integers.
        appendNumber(int64_t(v.longLongValue()));
        return true;
      case Value::Kind::UInt:
        appendNumber(uint64_t(v.unsignedLongLongValue()));
        return true;
      case Value::Kind::Double:
        return writeDouble(v.doubleValue());
      case Value::Kind::Null:
        out += "null";
        return true;
      case Value::Kind::Array:
        return writeArray(*v.array());
      case Value::Kind::Dictionary:
        return writeDictionary(*v.dictionary());
      default:
        return writeUnsupported(v, topLevel);
    }
  }

  bool writeUnsupported(const Value& v, bool topLevel) {
    Value replacement;
    // A nil value never reaches a formatter and always fails; the block is tried first, the
    // selector only when a delegate was given.
    if (!v.isNil()) {
      if (block && *block)
        replacement = (*block)(v);
      else if (hasDelegate && selector && *selector)
        replacement = (*selector)(v);
    }
    if (replacement.isNil())
      return fail("Unable to serialize object class " + JXSerializer::classNameOf(v) + ".");
    // A replacement with no JSON form fails instead of going back to the formatter.
    if (isUnsupported(replacement))
      return fail("Unable to serialize object class " + JXSerializer::classNameOf(replacement) +
                  " that was returned by the unsupported class formatter.  Original object "
                  "class was " +
                  JXSerializer::classNameOf(v) + ".");
    // Keeps topLevel, so quote trimming still applies to a string returned for a top-level value.
    return writeObject(replacement, topLevel);
  }
};

JXSerializer::JXSerializer() = default;
JXSerializer::~JXSerializer() {
  releaseState();
}

void JXSerializer::releaseState() {
  encodeState_.reset();
}

std::string JXSerializer::classNameOf(const Value& object) {
  switch (object.kind()) {
    case Value::Kind::Nil:
      return "(null)";
    case Value::Kind::Null:
      return "NSNull";
    case Value::Kind::Bool:
      return "__NSCFBoolean";
    case Value::Kind::Char:
    case Value::Kind::Int:
    case Value::Kind::UInt:
    case Value::Kind::Double:
      return "__NSCFNumber";
    case Value::Kind::String:
      return "__NSCFString";
    case Value::Kind::Data:
      return "NSConcreteData";
    case Value::Kind::Date:
      return "__NSDate";
    case Value::Kind::Array:
      return object.array()->className();
    case Value::Kind::Dictionary:
      return object.dictionary()->className();
    case Value::Kind::Object: {
      const NSObject& o = *object.object();
      const char* mangled = typeid(o).name();
      int status = 0;
      // __cxa_demangle returns a malloc'd buffer on success, freed below; on failure the mangled
      // name is used.
      char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      std::string result = status == 0 && name ? name : mangled;
      std::free(name);
      return result;
    }
  }
  return "(null)";
}

// A serializer local to the call, so callers share no state.
Value JXSerializer::serializeObject(const Value& object, JXSerializeOptionFlags options,
                                    JXEncodeOptionType encodeOption,
                                    const JXUnsupportedClassBlock& block,
                                    const std::shared_ptr<void>& delegate,
                                    const JXUnsupportedClassSelector& selector, NSErrorPtr* error) {
  JXSerializer serializer;
  return serializer.serialize(object, options, encodeOption, block, delegate, selector, error);
}

Value JXSerializer::serialize(const Value& object, JXSerializeOptionFlags options,
                              JXEncodeOptionType encodeOption, const JXUnsupportedClassBlock& block,
                              const std::shared_ptr<void>& delegate,
                              const JXUnsupportedClassSelector& selector, NSErrorPtr* error) {
  // The error out-parameter is cleared first and set only when the result is nil.
  if (error) *error = nullptr;
  releaseState();
  encodeState_ = std::make_unique<JXEncodeState>();
  JXEncodeState& state = *encodeState_;
  if (delegate && !selector)
    NSException::raise(NSInvalidArgumentException,
                       "The delegate argument is not NULL, but the selector argument is NULL.");
  state.options = options;
  state.encodeOption = encodeOption;
  state.block = &block;
  state.selector = &selector;
  state.hasDelegate = delegate != nullptr;
  state.out.reserve(4096);

  Value result;
  // The collection and string options restrict the top-level kind; a mismatch fails before
  // anything is written.
  if ((encodeOption & JXEncodeOptionCollectionObj) && !object.isArray() && !object.isDictionary()) {
    state.fail("Unable to serialize object class " + classNameOf(object) +
               ", expected a NSArray or NSDictionary.");
  } else if ((encodeOption & JXEncodeOptionStringObj) && !object.isString()) {
    state.fail("Unable to serialize object class " + classNameOf(object) +
               ", expected a NSString.");
  } else if (state.writeObject(object, true)) {
    // The low two bits of encodeOption pick the result: the text as a string or the same bytes as
    // data; any other value fails after writing.
    if ((encodeOption & 3) == JXEncodeOptionAsString)
      result = Value(std::move(state.out));
    else if ((encodeOption & 3) == JXEncodeOptionAsData)
      result = Value::data(std::move(state.out));
    else
      state.fail("Unknown encode as type.");
  }
  if (result.isNil() && error) *error = state.error;
  // Drops the cached key references and the pointers to the caller's block and selector, which
  // would otherwise outlive their arguments.
  releaseState();
  return result;
}
