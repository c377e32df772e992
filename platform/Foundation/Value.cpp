/*
 * Implements the dynamic Value type and the platform's own array and dictionary containers. A
 * Value holds one alternative of a variant whose index is its Kind, and conversions, description,
 * equality and hashing all switch on that kind. Strings and data sit in ValueText blocks that
 * either count their own references on the heap or pass every retain and release on to an owner.
 * NSMutableArray wraps a vector; NSMutableDictionary keeps insertion order and adds a key index
 * once it grows large; both raise NSException on mutation while frozen and on bad arguments. Class
 * names come from NSClass objects declared once and registered during static initialisation.
 */
#include "Foundation/Value.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Foundation/NSClass.h"
#include "Foundation/NSException.h"
#include "Foundation/NSObject.h"

// The new block starts with one reference, the one returned, and a null owner, so release() counts
// it down itself. A size of 0 gives the empty text with no block, which makeFilled then skips.
ValueText ValueText::allocate(size_t size) {
  if (size == 0) return ValueText();
  void* memory = ::operator new(blockSize(size));
  // The memory is header, bytes and a trailing NUL (blockSize); the bytes are left unwritten for
  // the caller to fill.
  auto* b = new (memory) Block{nullptr, {1}, size};
  ValueText t;
  t.bits_ = reinterpret_cast<uintptr_t>(b);
  return t;
}

ValueText ValueText::make(std::string_view text) {
  // The fill copies all of the text and reports its full length, so the block's size ends exactly
  // at text.size().
  return makeFilled(text.size(), [&](char* bytes, size_t) {
    std::memcpy(bytes, text.data(), text.size());
    return text.size();
  });
}

// Reached only from the destructor, which already skipped null and borrowed references. Placed
// blocks hand the release to their owner; heap blocks drop their count, with acq_rel so the thread
// that drops the last reference sees every earlier write before freeing.
void ValueText::release() const {
  Block* b = block();
  if (b->owner) {
    b->owner->releaseText();
  } else if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // The block came from placement new over ::operator new, so it is destroyed and freed in two
    // steps, not with delete.
    b->~Block();
    ::operator delete(b);
  }
}

namespace {

// The six characters isspace accepts in the C locale, tested without consulting any locale.
bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads the leading decimal integer of a text the way the platform does: leading blanks, an
// optional sign, digits up to the first non-digit; clamps on overflow.
long long leadingInteger(std::string_view s, long long lo, long long hi) {
  // Example: "  -42abc" with lo = LLONG_MIN skips the blanks, takes the sign, reads 42 and stops
  // at 'a', giving -42. No digits at all, as in "" or "-", gives 0.
  size_t i = 0;
  while (i < s.size() && isCSpace(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  unsigned long long acc = 0;
  bool overflow = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    unsigned d = unsigned(s[i] - '0');
    // Tests whether acc * 10 + d would pass ULLONG_MAX before computing it.
    if (acc > (ULLONG_MAX - d) / 10) {
      overflow = true;
      break;
    }
    acc = acc * 10 + d;
  }
  if (neg) {
    // -(lo + 1) + 1 is the magnitude of lo without overflowing; for lo = INT_MIN it is 2147483648,
    // so "-2147483649" clamps to INT_MIN.
    if (overflow || acc > (unsigned long long)(-(lo + 1)) + 1) return lo;
    // Negates acc - 1 and then subtracts 1, so a magnitude equal to |LLONG_MIN| never passes
    // through an out-of-range positive long long.
    return acc == 0 ? 0 : -(long long)(acc - 1) - 1;
  }
  if (overflow || acc > (unsigned long long)hi) return hi;
  return (long long)acc;
}

// strtod would also accept "inf", "nan" and hex forms; these checks require a digit or '.' after
// the optional sign and reject a 0x prefix, so such texts give 0.
double leadingDouble(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isCSpace(s[i])) ++i;
  // Only decimal notation: no hexadecimal floats, no "inf"/"nan" words.
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  if (j >= s.size() || !((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) return 0;
  if (s.compare(j, 2, "0x") == 0 || s.compare(j, 2, "0X") == 0) return 0;
  // Only called with a value's text, which is NUL-ended.
  return std::strtod(s.data() + i, nullptr);
}

// Tries 15, 16 and 17 significant digits and keeps the first text that reads back to the same
// double; 0.1 stops at 15 as "0.1". When none matches earlier, buf keeps the 17-digit form.
std::string formatDouble(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  for (int prec = 15; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

// Four spaces for each nesting level.
void indent(std::string& out, int level) {
  out.append(size_t(level) * 4, ' ');
}

// A string is written bare only when non-empty and made solely of letters, digits, '_', '.', '$',
// '/' or bytes 0x80 and above: "x/y.z" stays bare, "a b" is quoted.
bool needsQuotes(std::string_view s) {
  if (s.empty()) return true;
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c >= 0x80))
      return true;
  }
  return false;
}

void describe(const Value& v, std::string& out, int level);

// Strings inside containers are quoted when needed, with '"' and '\' escaped by a backslash and a
// newline written as \n; a top-level string's description stays unquoted. Every other kind goes to
// describe at the same level.
void describeNested(const Value& v, std::string& out, int level) {
  if (v.isString()) {
    const std::string_view s = v.string();
    if (needsQuotes(s)) {
      out += '"';
      for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
          out += "\\n";
          continue;
        }
        out += c;
      }
      out += '"';
    } else {
      out += s;
    }
    return;
  }
  describe(v, out, level);
}

// An array [1, "a b"] at level 0 gives "(\n    1,\n    \"a b\"\n)"; dictionaries write one "key =
// value;" line per pair inside braces, in enumeration order.
void describe(const Value& v, std::string& out, int level) {
  switch (v.kind()) {
    case Value::Kind::Array: {
      auto a = v.arrayPointer();
      out += "(\n";
      for (size_t i = 0; i < a->count(); ++i) {
        indent(out, level + 1);
        describeNested(a->objectAtIndex(i), out, level + 1);
        out += i + 1 < a->count() ? ",\n" : "\n";
      }
      indent(out, level);
      out += ")";
      return;
    }
    case Value::Kind::Dictionary: {
      out += "{\n";
      v.dictionaryPointer()->enumerate([&](const std::string& k, const Value& x) {
        indent(out, level + 1);
        // Keys go through the same quoting as string values.
        describeNested(Value(k), out, level + 1);
        out += " = ";
        describeNested(x, out, level + 1);
        out += ";\n";
      });
      indent(out, level);
      out += "}";
      return;
    }
    default:
      // Only non-container kinds reach this branch, since nested containers come back here through
      // describeNested.
      out += v.description();
  }
}

}  // namespace

// retainPlaced is protected; these friends are what ValueContainerRef::counted calls to turn a
// borrowed container into a counted one.
ValueArray valueCountedArray(const NSArray* placed) {
  return placed->retainPlaced();
}
ValueDictionary valueCountedDictionary(const NSDictionary* placed) {
  return placed->retainPlaced();
}

// A null pointer leaves the value nil rather than making a container kind with no container.
Value::Value(ValueArray a) {
  if (a) v_.emplace<ArrayRef>(std::move(a));
}
Value::Value(ValueDictionary d) {
  if (d) v_.emplace<DictionaryRef>(std::move(d));
}
Value::Value(std::shared_ptr<NSObject> o) {
  if (o) v_ = std::move(o);
}

Value Value::arrayOf(std::vector<Value> items) {
  return Value(makeArray(std::move(items)));
}

// Pairs whose value is nil are dropped by makeDictionary.
Value Value::dictionaryOf(std::initializer_list<std::pair<std::string, Value>> pairs) {
  return Value(makeDictionary(pairs));
}

// Texts and data are one pointer, so that a value is three words (a reader's table slot four).
static_assert(sizeof(Value) == 24);

ValueText Value::stringText() const {
  // kind() reads the alternative's index as the Kind.
  using V = decltype(v_);
  // kind() casts the variant index straight to Kind, so adding or reordering an alternative must
  // match the enum or every switch on kind() reads the wrong type.
  static_assert(
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Null), V>, NSNullValue> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Bool), V>, bool> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Char), V>, CharBox> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Int), V>, int64_t> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::UInt), V>, uint64_t> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Double), V>, double> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::String), V>, TextBox> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Data), V>, DataBox> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Date), V>, NSDateValue> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Array), V>, ArrayRef> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Dictionary), V>, DictionaryRef> &&
      std::is_same_v<std::variant_alternative_t<size_t(Kind::Object), V>,
                     std::shared_ptr<NSObject>> &&
      std::variant_size_v<V> == size_t(Kind::Object) + 1);
  // Returning a copy goes through ValueText's copy constructor, which drops the borrowed bit and
  // retains, so the caller gets a counted reference even to placed text.
  if (auto p = std::get_if<TextBox>(&v_)) return p->text;
  return ValueText();
}
std::string_view Value::bytes() const {
  if (auto p = std::get_if<DataBox>(&v_)) return p->text.view();
  if (auto p = std::get_if<TextBox>(&v_)) return p->text.view();
  // The empty view points at a literal, so its data() is non-null and NUL-ended, as for real text.
  return std::string_view("", 0);
}
double Value::dateSeconds() const {
  if (auto p = std::get_if<NSDateValue>(&v_)) return p->secondsSince1970;
  return 0;
}
ValueArray Value::array() const {
  // counted() gives a borrowed container a counted reference that keeps its owner.
  if (auto p = std::get_if<ArrayRef>(&v_)) return p->counted();
  return nullptr;
}
ValueDictionary Value::dictionary() const {
  if (auto p = std::get_if<DictionaryRef>(&v_)) return p->counted();
  return nullptr;
}
std::shared_ptr<NSObject> Value::object() const {
  if (auto p = std::get_if<std::shared_ptr<NSObject>>(&v_)) return *p;
  return nullptr;
}

long long Value::longLongValueOfOtherKinds() const {
  switch (kind()) {
    case Kind::Bool:
      return std::get<bool>(v_) ? 1 : 0;
    case Kind::Char:
      return std::get<CharBox>(v_).c;
    case Kind::Int:
      return std::get<int64_t>(v_);
    case Kind::UInt:
      return (long long)std::get<uint64_t>(v_);
    case Kind::Double: {
      double d = std::get<double>(v_);
      if (std::isnan(d)) return 0;
      // 9.2233720368547758e18 is 2^63; converting an out-of-range double to long long is
      // undefined, so values at or beyond ±2^63 clamp and NaN gives 0 first.
      if (d >= 9.2233720368547758e18) return LLONG_MAX;
      if (d <= -9.2233720368547758e18) return LLONG_MIN;
      return (long long)d;
    }
    case Kind::String:
      return leadingInteger(string(), LLONG_MIN, LLONG_MAX);
    default:
      return 0;
  }
}

// UInt is returned whole; a Double is clamped to [0, 2^64), with 1.8446744073709552e19 being 2^64.
// Every other kind goes through longLongValue and a C cast, so an Int of -1 gives ULLONG_MAX.
unsigned long long Value::unsignedLongLongValue() const {
  if (kind() == Kind::UInt) return std::get<uint64_t>(v_);
  if (kind() == Kind::Double) {
    double d = std::get<double>(v_);
    if (d <= 0 || std::isnan(d)) return 0;
    if (d >= 1.8446744073709552e19) return ULLONG_MAX;
    return (unsigned long long)d;
  }
  return (unsigned long long)longLongValue();
}

int Value::intValueOfOtherKinds() const {
  // Strings clamp to the int range: "3000000000" gives INT_MAX.
  if (kind() == Kind::String) return int(leadingInteger(string(), INT_MIN, INT_MAX));
  // Numbers narrow the way a C cast does.
  if (kind() == Kind::Double) {
    double d = std::get<double>(v_);
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT_MAX;
    if (d <= -2147483648.0) return INT_MIN;
    return int(d);
  }
  // Other kinds keep the low 32 bits: an Int of 4294967297 gives 1.
  return int(uint32_t(uint64_t(longLongValue())));
}

double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Double:
      return std::get<double>(v_);
    case Kind::UInt:
      return double(std::get<uint64_t>(v_));
    case Kind::String:
      return leadingDouble(string());
    case Kind::Date:
      return std::get<NSDateValue>(v_).secondsSince1970;
    default:
      // Bool, Char, Int and the non-number kinds, the latter giving 0 through longLongValue.
      return double(longLongValue());
  }
}

bool Value::boolValueOfOtherKinds() const {
  switch (kind()) {
    case Kind::Bool:
      return std::get<bool>(v_);
    case Kind::Double:
      return std::get<double>(v_) != 0;
    case Kind::UInt:
      return std::get<uint64_t>(v_) != 0;
    case Kind::Char:
    case Kind::Int:
      return longLongValue() != 0;
    // Skips blanks, any run of signs and leading zeros, then looks at one character: "  -007" and
    // "yes" are true; "0.5", "000" and "" are false.
    case Kind::String: {
      const std::string_view s = string();
      size_t i = 0;
      while (i < s.size() && isCSpace(s[i])) ++i;
      while (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < s.size() && s[i] == '0') ++i;
      if (i >= s.size()) return false;
      char c = s[i];
      return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
      return false;
  }
}

std::string Value::description() const {
  switch (kind()) {
    case Kind::Nil:
      return "(null)";
    case Kind::Null:
      return "<null>";
    case Kind::Bool:
      return std::get<bool>(v_) ? "1" : "0";
    case Kind::Char:
      return std::to_string(int(std::get<CharBox>(v_).c));
    case Kind::Int:
      return std::to_string(std::get<int64_t>(v_));
    case Kind::UInt:
      return std::to_string(std::get<uint64_t>(v_));
    case Kind::Double:
      return formatDouble(std::get<double>(v_));
    case Kind::String:
      return std::string(string());
    // Lowercase hex with a space after every four bytes: bytes 01 02 03 04 05 give "<01020304
    // 05>".
    case Kind::Data: {
      static const char* hex = "0123456789abcdef";
      std::string out = "<";
      const std::string_view b = bytes();
      for (size_t i = 0; i < b.size(); ++i) {
        if (i && i % 4 == 0) out += ' ';
        out += hex[(unsigned char)b[i] >> 4];
        out += hex[(unsigned char)b[i] & 15];
      }
      return out + ">";
    }
    case Kind::Date: {
      // Floors to whole seconds before conversion, so -0.5 gives 1969-12-31 23:59:59; the time is
      // always written in UTC.
      time_t t = time_t(std::floor(std::get<NSDateValue>(v_).secondsSince1970));
      struct tm tm;
      gmtime_r(&t, &tm);
      char buf[64];
      std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
      return buf;
    }
    case Kind::Array:
    case Kind::Dictionary: {
      std::string out;
      describe(*this, out, 0);
      return out;
    }
    case Kind::Object:
      // The constructors store an object only when its pointer is non-null, so this dereference
      // has an object.
      return std::get<std::shared_ptr<NSObject>>(v_)->description();
  }
  return {};
}

namespace {
// The nil value that look-ups hand out: set when compiled, so that handing it out needs no
// first-use check, and never destroyed, so that look-ups made while statics are torn down at
// exit still find it.
union NilValue {
  // The constexpr constructor lets constinit set the value when compiling; the empty union
  // destructor means Value's destructor never runs on it.
  constexpr NilValue() : value() {}
  ~NilValue() {}
  Value value;
};
constinit const NilValue kNilValue;
}  // namespace

const Value& Value::nil() {
  return kNilValue.value;
}

// The stored value is copied out, so any borrowed text or container in it comes back as a counted
// reference.
Value Value::operator[](std::string_view key) const {
  if (auto d = dictionaryPointer()) return d->objectRefForKey(key);
  return {};
}

Value Value::operator[](size_t index) const {
  if (auto a = arrayPointer()) {
    // Out-of-range indexes give nil here instead of the NSRangeException objectAtIndex raises.
    if (index < a->count()) return a->objectAtIndex(index);
  }
  return {};
}

size_t Value::count() const {
  if (auto a = arrayPointer()) return a->count();
  if (auto d = dictionaryPointer()) return d->count();
  return 0;
}

// Any Double on either side compares as doubles, so Int 1, Bool true and Double 1.0 are all equal.
// A UInt matches a signed number only when that number is non-negative: Int -1 never equals UInt
// ULLONG_MAX.
bool Value::isEqual(const Value& o) const {
  if (isNumber() && o.isNumber()) {
    Kind a = kind(), b = o.kind();
    if (a == Kind::Double || b == Kind::Double) return doubleValue() == o.doubleValue();
    if (a == Kind::UInt || b == Kind::UInt) {
      if (a == Kind::UInt && b == Kind::UInt)
        return std::get<uint64_t>(v_) == std::get<uint64_t>(o.v_);
      const Value& u = a == Kind::UInt ? *this : o;
      const Value& s = a == Kind::UInt ? o : *this;
      long long sv = s.longLongValue();
      return sv >= 0 && uint64_t(sv) == std::get<uint64_t>(u.v_);
    }
    return longLongValue() == o.longLongValue();
  }
  // Non-numbers of different kinds are never equal, such as String "1" and Int 1.
  if (kind() != o.kind()) return false;
  switch (kind()) {
    case Kind::Nil:
    case Kind::Null:
      return true;
    case Kind::String:
      return string() == o.string();
    case Kind::Data:
      return bytes() == o.bytes();
    case Kind::Date:
      return dateSeconds() == o.dateSeconds();
    case Kind::Array: {
      auto x = arrayPointer(), y = o.arrayPointer();
      // The same container compares equal without walking it.
      if (x == y) return true;
      if (x->count() != y->count()) return false;
      for (size_t i = 0; i < x->count(); ++i)
        if (!x->objectAtIndex(i).isEqual(y->objectAtIndex(i))) return false;
      return true;
    }
    case Kind::Dictionary: {
      auto x = dictionaryPointer(), y = o.dictionaryPointer();
      if (x == y) return true;
      if (x->count() != y->count()) return false;
      bool same = true;
      // enumerate cannot stop early, so `same` keeps the first mismatch and later pairs skip the
      // comparison.
      x->enumerate([&](const std::string& k, const Value& v) {
        if (same && !v.isEqual(y->objectForKey(k))) same = false;
      });
      return same;
    }
    case Kind::Object:
      // Objects are equal only when they are the same instance.
      return object() == o.object();
    default:
      return false;
  }
}

size_t Value::hash() const {
  if (isNumber()) {
    double d = doubleValue();
    if (kind() == Kind::UInt) return std::hash<uint64_t>()(std::get<uint64_t>(v_));
    // Whole-valued numbers below 9.2e18 in magnitude hash as int64, so Int 3, Bool-free Char 3 and
    // Double 3.0 share a hash; the bound keeps the cast in range.
    if (d == std::floor(d) && std::fabs(d) < 9.2e18) return std::hash<int64_t>()(int64_t(d));
    return std::hash<double>()(d);
  }
  switch (kind()) {
    case Kind::String:
      return std::hash<std::string_view>()(string());
    case Kind::Data:
      return std::hash<std::string_view>()(bytes());
    case Kind::Date:
      return std::hash<double>()(dateSeconds());
    case Kind::Array:
    case Kind::Dictionary:
      // Containers hash by count only, which equal containers always share, at the cost of many
      // collisions.
      return count();
    case Kind::Object:
      return std::hash<void*>()(object().get());
    default:
      return 0;
  }
}

// ---- NSArray ----

ValueArray NSArray::copy() const {
  // A shallow copy: the new frozen array holds copies of the same Values, so nested containers are
  // shared, not duplicated.
  return std::make_shared<NSMutableArray>(toVector(), false);
}
ValueArray NSArray::mutableCopy() const {
  return std::make_shared<NSMutableArray>(toVector(), true);
}

// Linear search with isEqual; npos when no element matches.
size_t NSArray::indexOfObject(const Value& v) const {
  for (size_t i = 0; i < count(); ++i)
    if (objectAtIndex(i).isEqual(v)) return i;
  return npos;
}

std::vector<Value> NSArray::toVector() const {
  std::vector<Value> out;
  out.reserve(count());
  for (size_t i = 0; i < count(); ++i) out.push_back(objectAtIndex(i));
  return out;
}

static std::string rangeMessage(const std::string& cls, const char* sel, size_t index,
                                size_t count) {
  // An empty array reports "[0 .. -1]", since count - 1 would wrap.
  return "*** -[" + cls + " " + sel + "]: index " + std::to_string(index) +
         " beyond bounds [0 .. " + (count ? std::to_string(count - 1) : std::string("-1")) + "]";
}

void NSMutableArray::requireMutable(const char* selector) const {
  // Checked before any argument, so a frozen array raises NSInternalInconsistencyException even
  // for a nil object or bad index.
  if (!mutable_)
    NSException::raise(
        NSInternalInconsistencyException,
        "*** -[" + className() + " " + selector + "]: mutating method sent to immutable object");
}

const Value& NSMutableArray::objectAtIndex(size_t index) const {
  if (index >= items_.size())
    NSException::raise(NSRangeException,
                       rangeMessage(className(), "objectAtIndex:", index, items_.size()));
  return items_[index];
}

void NSMutableArray::insertObject(Value object, size_t index) {
  requireMutable("insertObject:atIndex:");
  if (object.isNil())
    NSException::raise(NSInvalidArgumentException,
                       "*** -[" + className() + " insertObject:atIndex:]: object cannot be nil");
  // index == count is accepted and appends, which is how addObject works.
  if (index > items_.size())
    NSException::raise(NSRangeException,
                       rangeMessage(className(), "insertObject:atIndex:", index, items_.size()));
  items_.insert(items_.begin() + long(index), std::move(object));
}

void NSMutableArray::removeObjectAtIndex(size_t index) {
  requireMutable("removeObjectAtIndex:");
  if (index >= items_.size())
    NSException::raise(NSRangeException,
                       rangeMessage(className(), "removeObjectAtIndex:", index, items_.size()));
  items_.erase(items_.begin() + long(index));
}

void NSMutableArray::replaceObjectAtIndex(size_t index, Value object) {
  requireMutable("replaceObjectAtIndex:withObject:");
  if (object.isNil())
    NSException::raise(
        NSInvalidArgumentException,
        "*** -[" + className() + " replaceObjectAtIndex:withObject:]: object cannot be nil");
  if (index >= items_.size())
    NSException::raise(
        NSRangeException,
        rangeMessage(className(), "replaceObjectAtIndex:withObject:", index, items_.size()));
  items_[index] = std::move(object);
}

// ---- NSDictionary ----

ValueDictionary NSDictionary::copy() const {
  // Pairs are taken in enumeration order, so a copy of a reader dictionary takes its slot order as
  // its insertion order.
  std::vector<std::pair<std::string, Value>> pairs;
  enumerate([&](const std::string& k, const Value& v) { pairs.emplace_back(k, v); });
  return std::make_shared<NSMutableDictionary>(std::move(pairs), false);
}

ValueDictionary NSDictionary::mutableCopy() const {
  std::vector<std::pair<std::string, Value>> pairs;
  enumerate([&](const std::string& k, const Value& v) { pairs.emplace_back(k, v); });
  return std::make_shared<NSMutableDictionary>(std::move(pairs), true);
}

std::vector<std::string> NSDictionary::allKeys() const {
  std::vector<std::string> out;
  out.reserve(count());
  enumerate([&](const std::string& k, const Value&) { out.push_back(k); });
  return out;
}

std::vector<Value> NSDictionary::allValues() const {
  std::vector<Value> out;
  out.reserve(count());
  enumerate([&](const std::string&, const Value& v) { out.push_back(v); });
  return out;
}

void NSDictionary::removeAllObjects() {
  // Takes a snapshot of the keys first, since removing while enumerating would disturb the walk; a
  // frozen non-empty dictionary raises on the first key, an empty one does nothing.
  for (const auto& k : allKeys()) removeObjectForKey(k);
}

NSMutableDictionary::NSMutableDictionary(std::vector<std::pair<std::string, Value>> pairs,
                                         bool isMutable)
    : mutable_(isMutable) {
  order_.reserve(pairs.size());
  // Uses put, not setObject, so it fills frozen dictionaries too and applies no nil check; a
  // repeated key replaces the earlier value and keeps the first position.
  for (auto& [k, v] : pairs) put(std::move(v), k);
}

void NSMutableDictionary::requireMutable(const char* selector) const {
  if (!mutable_)
    NSException::raise(
        NSInternalInconsistencyException,
        "*** -[" + className() + " " + selector + "]: mutating method sent to immutable object");
}

size_t NSMutableDictionary::find(std::string_view key) const {
  // index_ is filled exactly when there are at least kIndexThreshold entries; below that a linear
  // scan is used. The map lookup needs a std::string key.
  if (order_.size() >= kIndexThreshold) {
    auto it = index_.find(std::string(key));
    return it == index_.end() ? size_t(-1) : it->second;
  }
  for (size_t i = 0; i < order_.size(); ++i)
    if (order_[i].first == key) return i;
  return size_t(-1);
}

const Value& NSMutableDictionary::objectRefForKey(std::string_view key) const {
  size_t i = find(key);
  // Absence returns the shared nil, so the reference stays valid.
  return i == size_t(-1) ? Value::nil() : order_[i].second;
}

void NSMutableDictionary::enumerate(
    const std::function<void(const std::string&, const Value&)>& f) const {
  for (const auto& [k, v] : order_) f(k, v);
}

void NSMutableDictionary::put(Value object, std::string_view key) {
  size_t i = find(key);
  if (i != size_t(-1)) {
    // An existing key keeps its position in the order; only its value changes.
    order_[i].second = std::move(object);
    return;
  }
  order_.emplace_back(std::string(key), std::move(object));
  // Reaching 16 entries builds the index for every key at once; past that only the new key is
  // added.
  if (order_.size() == kIndexThreshold) {
    for (size_t j = 0; j < order_.size(); ++j) index_[order_[j].first] = j;
  } else if (order_.size() > kIndexThreshold) {
    index_[order_.back().first] = order_.size() - 1;
  }
}

void NSMutableDictionary::setObject(Value object, std::string_view key) {
  requireMutable("setObject:forKey:");
  if (object.isNil())
    NSException::raise(NSInvalidArgumentException,
                       "*** -[" + className() + " setObject:forKey:]: object cannot be nil (key: " +
                           std::string(key) + ")");
  put(std::move(object), key);
}

void NSMutableDictionary::removeObjectForKey(std::string_view key) {
  requireMutable("removeObjectForKey:");
  size_t i = find(key);
  if (i == size_t(-1)) return;
  // Erasing shifts every later position, so the index is rebuilt in full; dropping from 16 to 15
  // clears it and find goes back to scanning. An absent key is a no-op, but a frozen dictionary
  // has already raised.
  order_.erase(order_.begin() + long(i));
  if (!index_.empty()) {
    index_.clear();
    if (order_.size() >= kIndexThreshold)
      for (size_t j = 0; j < order_.size(); ++j) index_[order_[j].first] = j;
  }
}

ValueArray makeArray(std::vector<Value> items) {
  return std::make_shared<NSMutableArray>(std::move(items), true);
}

ValueDictionary makeDictionary(std::initializer_list<std::pair<std::string, Value>> pairs) {
  auto d = std::make_shared<NSMutableDictionary>(true);
  for (const auto& [k, v] : pairs)
    if (!v.isNil()) d->setObject(v, k);
  return d;
}

// ---- the containers' classes

const NSClass& NSArray::classObject() {
  // Declared once on first use; the chain is NSObject, NSArray, NSMutableArray, __NSArrayM, while
  // a frozen array's __NSArrayI sits directly under NSArray.
  static const NSClass& cls = NSClass::declare("NSArray", &NSObject::classObject());
  return cls;
}

const NSClass& NSDictionary::classObject() {
  static const NSClass& cls = NSClass::declare("NSDictionary", &NSObject::classObject());
  return cls;
}

const NSClass& NSMutableArray::classObject() {
  static const NSClass& cls = NSClass::declare("NSMutableArray", &NSArray::classObject());
  return cls;
}

const NSClass& NSMutableDictionary::classObject() {
  static const NSClass& cls = NSClass::declare("NSMutableDictionary", &NSDictionary::classObject());
  return cls;
}

namespace {

const NSClass& mutableArrayClass() {
  static const NSClass& cls = NSClass::declare("__NSArrayM", &NSMutableArray::classObject());
  return cls;
}
const NSClass& frozenArrayClass() {
  static const NSClass& cls = NSClass::declare("__NSArrayI", &NSArray::classObject());
  return cls;
}
const NSClass& mutableDictionaryClass() {
  static const NSClass& cls =
      NSClass::declare("__NSDictionaryM", &NSMutableDictionary::classObject());
  return cls;
}
const NSClass& frozenDictionaryClass() {
  static const NSClass& cls = NSClass::declare("__NSDictionaryI", &NSDictionary::classObject());
  return cls;
}

// Known by name from the start, as every other class.
[[maybe_unused]] const bool containerClassesRegistered =
    (mutableArrayClass(), frozenArrayClass(), mutableDictionaryClass(), frozenDictionaryClass(),
     true);

}  // namespace

const NSClass& NSMutableArray::objectClass() const {
  // Frozen and mutable instances report different cluster classes, as the platform does.
  return mutable_ ? mutableArrayClass() : frozenArrayClass();
}

const NSClass& NSMutableDictionary::objectClass() const {
  return mutable_ ? mutableDictionaryClass() : frozenDictionaryClass();
}

const std::string& NSArray::className() const {
  // Goes through the virtual objectClass, so each implementation reports its own class name in
  // exception messages.
  return objectClass().name();
}

const std::string& NSDictionary::className() const {
  return objectClass().name();
}

std::optional<std::string> textIfAny(const Value& v) {
  if (v.isString()) return std::string(v.string());
  // Numbers take their description: Bool true gives "1", Double 0.1 gives "0.1".
  if (v.isNumber()) return v.description();
  return std::nullopt;
}

std::string textOf(const Value& v) {
  if (v.isString()) return std::string(v.string());
  if (v.isNumber()) return v.description();
  return std::string();
}
