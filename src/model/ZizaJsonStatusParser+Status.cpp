// Status lists, statuses and users.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/NSString.h"
#include "model/ParserValues.h"
#include "model/RecordPlace.h"
#include "model/RecordValues.h"
#include "model/ZizaJsonStatusParser.h"
#include "uilib/core/ULWordTable.h"

using namespace parser_values;

namespace {

constexpr size_t npos = std::string_view::npos;

// Byte offset of the character just before a byte offset (never splits a character).
size_t previousCharacter(std::string_view s, size_t pos) {
  if (pos == 0) return 0;
  if (static_cast<unsigned char>(s[pos - 1]) < 0x80) return pos - 1;
  size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && pos - start < 4)
    --start;
  size_t n;
  codePointAtByteOffset(s, start, &n);
  return start + n == pos ? start : pos - 1;
}

// The first of the bytes `Bytes` at or after `from`, or the text's size when there is none:
// sixteen bytes a step where the machine allows.
// Inline: it is called for every mark of a text, and the call costs as much as a short search.
template <char... Bytes>
[[gnu::always_inline]] inline size_t findAnyOf(std::string_view text, size_t from) {
  const char* p = text.data();
  const size_t size = text.size();
  size_t i = from;
#if defined(__SSE2__)
  const auto hitsAt = [p](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return unsigned(_mm_movemask_epi8((_mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)) | ...)));
  };
  for (; i + 16 <= size; i += 16)
    if (const unsigned mask = hitsAt(i)) return i + size_t(__builtin_ctz(mask));
  // The rest in one step that ends at the text's end, overlapping the places looked at.
  if (i < size && size >= 16) {
    const size_t at = size - 16;
    const unsigned mask = hitsAt(at) & (~0u << (i - at));
    return mask ? at + size_t(__builtin_ctz(mask)) : size;
  }
#endif
  while (i < size && ((p[i] != Bytes) && ...)) ++i;
  return i;
}

// Searching a text for a part of two bytes or more: the places where the part's first two
// bytes stand are found sixteen at a step where the machine allows, and only those are compared.
class PartSearch {
 public:
  explicit PartSearch(std::string_view part) : part_(part) {}

  // The first place of the part at or after `from`, or npos.
  size_t firstIn(std::string_view text, size_t from = 0) const {
    if (part_.size() > text.size() || from > text.size() - part_.size()) return npos;
    const size_t last = text.size() - part_.size();  // the last place it may start
    size_t i = from;
#if defined(__SSE2__)
    // Each step reads the byte after its sixteen places too; the places left after the whole
    // steps are looked at in one that ends at the last place, overlapping the one before.
    if (last >= 15) {
      for (; i + 15 <= last; i += 16)
        for (unsigned mask = starts(text, i); mask; mask &= mask - 1)
          if (const size_t place = i + size_t(__builtin_ctz(mask)); matches(text, place))
            return place;
      if (i > last) return npos;
      const size_t at = last - 15;
      // The places before i were looked at already.
      for (unsigned mask = starts(text, at) & (~0u << (i - at)); mask; mask &= mask - 1)
        if (const size_t place = at + size_t(__builtin_ctz(mask)); matches(text, place))
          return place;
      return npos;
    }
#endif
    for (; i <= last; ++i)
      if (text[i] == part_[0] && text[i + 1] == part_[1] && matches(text, i)) return i;
    return npos;
  }

  // The last place of the part, or npos.
  size_t lastIn(std::string_view text) const {
    if (part_.size() > text.size()) return npos;
    size_t end = text.size() - part_.size() + 1;  // the places before end are left
#if defined(__SSE2__)
    if (text.size() >= 17) {
      for (;;) {
        const size_t at = end >= 16 ? end - 16 : 0;
        unsigned mask = starts(text, at);
        if (end - at < 16) mask &= (1u << (end - at)) - 1;
        for (; mask; mask &= ~(1u << (31 - __builtin_clz(mask))))
          if (const size_t place = at + size_t(31 - __builtin_clz(mask)); matches(text, place))
            return place;
        if (at == 0) return npos;
        end = at;
      }
    }
#endif
    while (end-- > 0)
      if (text[end] == part_[0] && text[end + 1] == part_[1] && matches(text, end)) return end;
    return npos;
  }

#if defined(__SSE2__)
  // Bit k set when the part's first two bytes stand at place at + k (reads 17 bytes).
  unsigned starts(std::string_view text, size_t at) const {
    const char* p = text.data() + at;
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    return unsigned(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(part_[0])),
                                        _mm_cmpeq_epi8(next, _mm_set1_epi8(part_[1])))));
  }
#endif
  // Whether the rest of the part follows its first two bytes at `place`, before the text's end.
  bool matches(std::string_view text, size_t place) const {
    if (place + part_.size() > text.size()) return false;
    for (size_t i = 2; i < part_.size(); ++i)
      if (text[place + i] != part_[i]) return false;
    return true;
  }

 private:
  std::string_view part_;
};

size_t findPart(std::string_view text, std::string_view part, size_t from = 0) {
  return PartSearch(part).firstIn(text, from);
}

// The same for a part that opens with a byte seldom in the text (as '<' or '"' in a source):
// only the places of that byte are compared.
template <char First>
[[gnu::always_inline]] inline size_t findMarkedPart(std::string_view text, std::string_view part,
                                                    size_t from = 0) {
  for (size_t i = findAnyOf<First>(text, from); i < text.size(); i = findAnyOf<First>(text, i + 1))
    if (text.size() - i >= part.size() && JXSameBytes(text.data() + i, part.data(), part.size()))
      return i;
  return npos;
}

// Copies n bytes; the few bytes between two marks of a text without a library call.
[[gnu::always_inline]] inline void copyBytes(char* to, const char* from, size_t n) {
  const auto move = [&](size_t at, auto word) {
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  };
  // Two words that may overlap cover any size from one word to two.
  if (n > 16) return (void)std::memcpy(to, from, n);
  if (n >= 8) return move(0, uint64_t()), move(n - 8, uint64_t());
  if (n >= 4) return move(0, uint32_t()), move(n - 4, uint32_t());
  if (n >= 2) return move(0, uint16_t()), move(n - 2, uint16_t());
  if (n) *to = *from;
}

constexpr std::string_view kSourceNote = "[来源";

// The source notes ("[来源") of a status text and whether it is the second of two parts (it
// holds "2/2 "), found in one pass.
struct SourceNotes {
  size_t first = npos;
  size_t last = npos;
  bool secondPart = false;
};

SourceNotes sourceNotesIn(std::string_view text) {
  constexpr std::string_view kSecondPart = "2/2 ";
  SourceNotes found;
  // Only the places of the parts' first bytes are compared.
  for (size_t i = findAnyOf<'[', '2'>(text, 0); i < text.size();
       i = findAnyOf<'[', '2'>(text, i + 1)) {
    if (text[i] == '2') {
      if (text.substr(i, kSecondPart.size()) == kSecondPart) {
        found.secondPart = true;
        break;
      }
    } else if (text.substr(i, kSourceNote.size()) == kSourceNote) {
      if (found.first == npos) found.first = i;
      found.last = i;
    }
  }
  return found;
}

// The text without white space and line breaks around it; ASCII ends are trimmed here, any
// other by the platform's character set.
std::string_view withoutBlanksAround(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && static_cast<unsigned char>(text.front()) < 0x80 &&
      static_cast<unsigned char>(text.back()) < 0x80)
    return text;
  return stringViewByTrimmingCharactersInSet(text,
                                             NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

constexpr KeySet kStatusKeys{"text",
                             "created_at",
                             "id",
                             "eid",
                             "source",
                             "favorited",
                             "truncated",
                             "in_reply_to_status_id",
                             "in_reply_to_user_id",
                             "in_reply_to_screen_name",
                             "thumbnail_pic",
                             "bmiddle_pic",
                             "original_pic",
                             "comments_count",
                             "reposts_count",
                             "likes_count",
                             "s_url_type",
                             "retweeted_status",
                             "deleted",
                             "user"};

constexpr KeySet kUserKeys{"id",
                           "name",
                           "screen_name",
                           "provice",
                           "city",
                           "location",
                           "description",
                           "profile_image_url",
                           "gender",
                           "followers_count",
                           "friends_count",
                           "statuses_count",
                           "favourites_count",
                           "following",
                           "verified",
                           "status"};

// Sets the field to the text of the string `whole` without "<br />" marks and without CR and
// LF, made in one pass: the text that removing the marks, then CR, then LF gives (a mark that
// only a removal forms stays in both).  A text with none of them is shared as it is.
void setWithoutLineBreaks(RecordText& field, const Value& whole, std::string_view text,
                          const RecordPlace& place, RecordTexts& texts) {
  constexpr std::string_view kMark = "<br />";
  const auto plainEnd = [&](size_t i) { return findAnyOf<'<', '\r', '\n'>(text, i); };
  size_t stop = plainEnd(0);
  if (stop == text.size()) return place.setString(field, whole);
  texts.write(field, text.size(), [&](char* const out) {
    char* end = out;
    for (size_t i = 0;;) {
      copyBytes(end, text.data() + i, stop - i);
      end += stop - i;
      i = stop;
      if (i == text.size()) break;
      if (text[i] != '<')
        ++i;
      else if (text.substr(i, kMark.size()) == kMark)
        i += kMark.size();
      else
        *end++ = text[i++];
      stop = plainEnd(i);
    }
    return size_t(end - out);
  });
}

// The display text of an anchor source ("<a href=...>name</a>"): empty when no "</a>" follows
// its first tag; any other source as it is.
std::string_view sourceText(std::string_view text) {
  // An anchor opens with "<a href" or "<a target" anywhere in it.
  bool anchor = false;
  for (size_t at = findMarkedPart<'<'>(text, "<a "); at != npos;
       at = findMarkedPart<'<'>(text, "<a ", at + 1)) {
    anchor = text.substr(at + 3, 4) == "href" || text.substr(at + 3, 6) == "target";
    if (anchor) break;
  }
  if (!anchor) return text;
  // The first "\">" is found by its '>', seldom in a tag, after a quote.
  size_t open = npos;
  for (size_t i = findAnyOf<'>'>(text, 1); i < text.size(); i = findAnyOf<'>'>(text, i + 1))
    if (text[i - 1] == '"') {
      open = i - 1;
      break;
    }
  const size_t close = open == npos ? open : findMarkedPart<'<'>(text, "</a>", open + 2);
  if (close == npos) return {};
  return text.substr(open + 2, close - open - 2);
}

// The larger pictures' addresses that the status lacks, from its thumbnail's.
void setLargerPictures(Status& status, RecordTexts& texts) {
  const RecordText& thumbnail = status.thumbnailPic;
  if (thumbnail.empty() || (!status.bmiddlePic.empty() && !status.originalPic.empty())) return;
  // An address names "thumbnail" once: one search serves both; any other goes the long way.
  constexpr std::string_view kMark = "thumbnail";
  const size_t at = findPart(thumbnail, kMark);
  if (at == npos) {
    if (status.bmiddlePic.empty()) status.bmiddlePic.setPart(thumbnail, thumbnail);
    if (status.originalPic.empty()) status.originalPic.setPart(thumbnail, thumbnail);
    return;
  }
  const bool once = findPart(thumbnail, kMark, at + 1) == npos;
  const auto setSized = [&](RecordText& field, std::string_view size) {
    if (!once)
      return texts.set(field, stringByReplacingOccurrencesOfString(thumbnail, kMark, size));
    const std::string_view after = thumbnail.view().substr(at + kMark.size());
    const size_t length = at + size.size() + after.size();
    texts.write(field, length, [&](char* out) {
      copyBytes(out, thumbnail.data(), at);
      copyBytes(out + at, size.data(), size.size());
      copyBytes(out + at + size.size(), after.data(), after.size());
      return length;
    });
  };
  if (status.bmiddlePic.empty()) setSized(status.bmiddlePic, "bmiddle");
  if (status.originalPic.empty()) setSized(status.originalPic, "large");
}

// The most bytes a text becomes with its entities and escapes replaced: a replacement is at
// most 9/7 of its token ("&smile;", 7 bytes, becomes 9).
constexpr size_t maxWithoutSpecialPunctuation(size_t size) {
  return size * 9 / 7 + 1;
}

using Token = std::pair<std::string_view, std::string_view>;
constexpr Token kEntities[] = {
    {"&EUR$;", "€"},
    {"&pound;", "£"},
    {"&yuan;", "¥"},
    {"&dian;", "•"},
    {"&smile;", "^\u2006_\u2006^"},
};
constexpr Token kEscapes[] = {
    {"%ef%bd%9e", "～"}, {"%ef%bc%81", "！"}, {"%ef%bf%a5", "￥"}, {"%e2%80%a6", "…"},
    {"%ef%bc%88", "（"}, {"%ef%bc%89", "）"}, {"%e2%80%94", "—"},  {"%ef%bc%9b", "；"},
    {"%ef%bc%9a", "："}, {"%e2%80%98", "‘"},  {"%e2%80%99", "’"},  {"%e2%80%9c", "“"},
    {"%e2%80%9d", "”"},  {"%e3%80%81", "、"}, {"%ef%bc%9f", "？"}, {"%e3%80%8a", "《"},
    {"%e3%80%8b", "》"}, {"%e3%80%82", "。"}, {"%ef%bc%8c", "，"}, {"%e3%80%90", "【"},
    {"%e3%80%91", "】"}, {"%ef%bc%bb", "［"}, {"%ef%bc%bd", "］"},
};
// An entity runs from '&' to its only ';'; an escape is three percent-encoded bytes.
constexpr size_t kLongestEntity = 7;
constexpr size_t kEscapeLength = 9;
static_assert(std::ranges::all_of(kEntities, [](const Token& t) {
  return t.first.size() <= kLongestEntity && t.first.find(';') == t.first.size() - 1 &&
         t.second.size() * 7 <= t.first.size() * 9;
}));
static_assert(std::ranges::all_of(kEscapes, [](const Token& t) {
  return t.first.size() == kEscapeLength && t.first[0] == '%' &&
         t.second.size() * 7 <= t.first.size() * 9;
}));
// The escapes by the eight bytes after their '%'.
constexpr auto kEscapeTable = []() consteval {
  using Table = ULWordTable<uint64_t, std::size(kEscapes), 6>;
  std::array<uint64_t, std::size(kEscapes)> words{};
  for (size_t i = 0; i < words.size(); ++i) {
    std::array<char, 8> bytes{};
    std::ranges::copy(kEscapes[i].first.substr(1), bytes.begin());
    words[i] = Table::wordOf(bytes);
  }
  return Table(words);
}();

// The entities as words of their bytes (each fits in one) with a mask of their length, so that
// one is known at an '&' by comparing the word read there.
struct EntityWord {
  uint64_t bytes;
  uint64_t mask;
};
constexpr auto kEntityWords = [] {
  std::array<EntityWord, std::size(kEntities)> words{};
  for (size_t i = 0; i < words.size(); ++i) {
    std::array<char, 8> bytes{}, mask{};
    std::ranges::copy(kEntities[i].first, bytes.begin());
    std::fill_n(mask.begin(), kEntities[i].first.size(), '\xff');
    words[i] = {std::bit_cast<uint64_t>(bytes), std::bit_cast<uint64_t>(mask)};
  }
  return words;
}();
static_assert(kLongestEntity <= 8);

// The entity or escape at `pos` of the text (an '&' or a '%') when it is one of the tables',
// else null.
[[gnu::always_inline]] inline const Token* tokenAt(std::string_view input, size_t pos) {
  const char* const at = input.data() + pos;
  const size_t rest = input.size() - pos;
  if (*at == '&') {
    // An entity is the text up to the first ';' after the '&', so the text at the '&' begins
    // with it (its name holds no ';'); bytes past the text's end read as zero, which no entity
    // holds.
    std::array<char, 8> bytes{};
    if (rest >= bytes.size())
      std::memcpy(bytes.data(), at, bytes.size());
    else
      std::copy_n(at, rest, bytes.begin());
    const uint64_t word = std::bit_cast<uint64_t>(bytes);
    for (size_t i = 0; i < kEntityWords.size(); ++i)
      if ((word & kEntityWords[i].mask) == kEntityWords[i].bytes) return &kEntities[i];
    return nullptr;
  }
  if (rest < kEscapeLength) return nullptr;
  uint64_t bytes;
  std::memcpy(&bytes, at + 1, sizeof bytes);
  const int i = kEscapeTable.indexOf(bytes);
  return i < 0 ? nullptr : &kEscapes[i];
}

// The place of the first entity or escape of the text, or the text's size.
size_t firstToken(std::string_view input) {
  for (size_t pos = findAnyOf<'&', '%'>(input, 0); pos < input.size();
       pos = findAnyOf<'&', '%'>(input, pos + 1))
    if (tokenAt(input, pos)) return pos;
  return input.size();
}

// Writes `input` with its entities and escapes replaced, the first of them at `first`, at
// `out`, which has room for maxWithoutSpecialPunctuation(input.size()) bytes; gives the bytes
// written.
size_t writeWithoutSpecialPunctuation(char* out, std::string_view input, size_t first) {
  // The entities and the escapes can neither overlap one another nor be formed anew by a
  // replacement (they are ASCII, the replacements are not), so one pass over both markers
  // gives the same text as replacing the entities first and the escapes after them.
  char* end = out;
  const auto put = [&end](const char* bytes, size_t size) {
    copyBytes(end, bytes, size);
    end += size;
  };
  size_t last = 0;  // the end of the last token replaced
  for (size_t pos = first; pos < input.size(); pos = findAnyOf<'&', '%'>(input, pos + 1)) {
    const Token* token = tokenAt(input, pos);
    if (!token) continue;
    put(input.data() + last, pos - last);
    put(token->second.data(), token->second.size());
    last = pos + token->first.size();
    pos = last - 1;
  }
  put(input.data() + last, input.size() - last);
  return size_t(end - out);
}

// Sets the field to the text `input` of the string `text` with its entities and escapes
// replaced; shared as it is when it has none.
void setWithoutSpecialPunctuation(RecordText& field, const Value& text, std::string_view input,
                                  const RecordPlace& place, RecordTexts& texts) {
  const size_t first = firstToken(input);
  if (first == input.size()) return place.setString(field, text);
  texts.write(field, maxWithoutSpecialPunctuation(input.size()),
              [&](char* out) { return writeWithoutSpecialPunctuation(out, input, first); });
}

// Sets a text field to a number's decimal text.
[[gnu::noinline]] void setNumberText(RecordText& field, const Value& number) {
  field = RecordText::textOf(number);
}

// Sets a new record's text field, empty until then, to a string value's text; any other value
// leaves it empty, without a call (a status's larger pictures are mostly missing).
inline void setNewString(RecordText& field, const Value& value, const RecordPlace& place) {
  if (value.isString()) place.setString(field, value);
}

// Sets a new record's text field, empty until then, as RecordText::textOf reads the value;
// inline for a string, the common case.
inline void setNewTextOf(RecordText& field, const Value& value, const RecordPlace& place) {
  if (value.isString())
    place.setString(field, value);
  else if (value.isNumber())
    setNumberText(field, value);
}

// Sets an emptied short text field to the text of a value that is no string, as textOf reads it.
[[gnu::noinline]] void assignNonStringTextOf(std::string& field, const Value& value) {
  if (value.isNumber()) field = value.description();
}

// Sets a short text field as textOf reads the value, in the field's own storage (appending to
// the emptied string costs less than replacing it).  Inline for a string, the common case:
// a call costs nearly as much as a copy of a few bytes.
inline void assignTextOf(std::string& field, const Value& value) {
  field.clear();
  if (value.isString()) {
    if (const std::string_view text = value.string(); !text.empty()) field.append(text);
  } else
    assignNonStringTextOf(field, value);
}

UserPtr userOf(const NSDictionary& dic, int depth, const RecordPlace& place);

// Asks the processor for the pairs of a parsed dictionary that is read next: a page's tree
// outgrows the caches nearest the processor by the time it is read, so the pairs of a status
// are fetched while the one before it is made.
void fetchPairs(const Value& item) {
  const NSDictionary* dic = item.dictionaryPointer();
  if (!dic || typeid(*dic) != typeid(JXDictionary)) return;
  const auto& parsed = static_cast<const JXDictionary&>(*dic);
  if (parsed.capacity() == 0) return;
  const char* pairs = reinterpret_cast<const char*>(&parsed.entryAtSlot(0));
  const char* end = pairs + parsed.capacity() * sizeof(JXHashTableEntry);
  for (const char* line = pairs; line < end; line += 64) __builtin_prefetch(line);
}

StatusPtr statusOf(const NSDictionary& dic, int depth, const RecordPlace& place) {
  const RecordValues<kStatusKeys> v(dic);
  auto s = place.make<Status>();
  const Value& text = v["text"];
  const Value& thumbnail = v["thumbnail_pic"];
  // The texts the status makes: its text without entities, and two picture addresses made of
  // the thumbnail's (which may be cut from the text).
  const std::string_view textBytes = text.string();  // empty for any other value
  RecordTexts texts(place, maxWithoutSpecialPunctuation(textBytes.size()) +
                               2 * (textBytes.size() + thumbnail.string().size()));
  if (text.isString()) setWithoutSpecialPunctuation(s->text, text, textBytes, place, texts);
  s->createdAt = timeValue(v["created_at"], 0);
  s->statusId = int64Of(v["id"]);
  s->vorluId = int64Of(v["eid"]);
  // A number's text is no anchor.
  const Value& source = v["source"];
  if (source.isString()) {
    place.setString(s->source, source);
    if (const std::string_view shown = sourceText(s->source); shown.size() != s->source.size())
      s->source.setPart(s->source, shown);
  } else {
    s->source = RecordText::textOf(source);
  }
  s->favorited = truthOf(v["favorited"]);
  s->truncated = truthOf(v["truncated"]);
  s->inReplyToStatusId = int64Of(v["in_reply_to_status_id"]);
  s->inReplyToUserId = int32Of(v["in_reply_to_user_id"]);
  assignTextOf(s->inReplyToScreenName, v["in_reply_to_screen_name"]);
  setNewString(s->thumbnailPic, thumbnail, place);
  setNewString(s->bmiddlePic, v["bmiddle_pic"], place);
  setNewString(s->originalPic, v["original_pic"], place);
  s->commentsCount = intValue(v["comments_count"], 0);
  s->retweetsCount = intValue(v["reposts_count"], 0);
  s->likeCount = intValue(v["likes_count"], 0);
  assignTextOf(s->httpLinkTypes, v["s_url_type"]);

  const Value& retweeted = v["retweeted_status"];
  if (retweeted.isDictionary() && depth < kMaxRecordDepth)
    s->retweetedStatus = statusOf(*retweeted.dictionaryPointer(), depth + 1, place);
  else
    ZizaJsonStatusParser::setRepostImage(*s);

  const Value& deleted = v["deleted"];
  s->delected = deleted.isString() && deleted.string() == "1";

  const Value& user = v["user"];
  if (user.isDictionary() && depth < kMaxRecordDepth)
    s->user = userOf(*user.dictionaryPointer(), depth + 1, place);

  setLargerPictures(*s, texts);
  return s;
}

UserPtr userOf(const NSDictionary& dic, int depth, const RecordPlace& place) {
  const RecordValues<kUserKeys> v(dic);
  auto u = place.make<User>();
  u->userId = int64Of(v["id"]);
  assignTextOf(u->username, v["name"]);
  assignTextOf(u->screenName, v["screen_name"]);
  assignTextOf(u->province, v["provice"]);
  assignTextOf(u->city, v["city"]);
  setNewTextOf(u->location, v["location"], place);
  const Value& description = v["description"];
  if (description.isString()) {
    const std::string_view bytes = description.string();
    RecordTexts texts(place, bytes.size());
    setWithoutLineBreaks(u->description, description, bytes, place, texts);
  }
  setNewTextOf(u->profileImageUrl, v["profile_image_url"], place);
  const Value& gender = v["gender"];
  if (gender.isString()) {
    const std::string_view letter = gender.string();
    u->gender = letter == "m" ? 1 : letter == "f" ? 2 : 0;
  }
  u->followersCount = int32Of(v["followers_count"]);
  u->friendsCount = int32Of(v["friends_count"]);
  u->statusesCount = int32Of(v["statuses_count"]);
  u->favouritesCount = int32Of(v["favourites_count"]);
  u->following = truthOf(v["following"]);
  u->verified = truthOf(v["verified"]);
  const Value& last = v["status"];
  if (last.isDictionary() && depth < kMaxRecordDepth)
    u->lastStatus = statusOf(*last.dictionaryPointer(), depth + 1, place);
  return u;
}

// The statuses of a list's dictionaries, in order; its other items are skipped.
StatusArray statusesOf(const NSArray& items, const RecordPlace& place) {
  const size_t count = items.count();
  StatusArray list;
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const Value& item = items.objectAtIndex(i);
    if (i + 1 < count) fetchPairs(items.objectAtIndex(i + 1));
    if (item.isDictionary()) list.push_back(statusOf(*item.dictionaryPointer(), 0, place));
  }
  return list;
}

}  // namespace

// ---- Statuses ----

StatusPtr ZizaJsonStatusParser::dicToStatus(const NSDictionary& dic) {
  return dicToStatus(dic, 0);
}

StatusPtr ZizaJsonStatusParser::dicToStatus(const NSDictionary& dic, int depth) {
  return statusOf(dic, depth, RecordPlace());
}

void ZizaJsonStatusParser::toSetStatusURL(Status& status) {
  status.source.setPart(status.source, sourceText(status.source));
  RecordTexts texts(RecordPlace(), 2 * status.thumbnailPic.size());
  setLargerPictures(status, texts);
}

void ZizaJsonStatusParser::setRepostImage(Status& status) {
  const std::string_view t = status.text;
  // The last address, when every source note stands before it, of a text that is no second
  // part.
  const SourceNotes notes = sourceNotesIn(t);
  if (notes.first == npos || notes.secondPart) return;
  const size_t link = PartSearch("http://").lastIn(t);
  if (link == npos || link <= notes.last) return;
  status.thumbnailPic.setPart(status.text, withoutBlanksAround(t.substr(link)));
  // The separator before the address (normally a space) goes with it.
  status.text.setPart(status.text, t.substr(0, previousCharacter(t, link)));
}

std::string ZizaJsonStatusParser::stringReplaceSpecialPunctuation(std::string_view input) {
  const size_t first = firstToken(input);
  if (first == input.size()) return std::string(input);
  std::string out(maxWithoutSpecialPunctuation(input.size()), '\0');
  out.resize(writeWithoutSpecialPunctuation(out.data(), input, first));
  return out;
}

// ---- Users ----

UserPtr ZizaJsonStatusParser::dicToUser(const NSDictionary& dic) {
  return dicToUser(dic, 0);
}

UserPtr ZizaJsonStatusParser::dicToUser(const NSDictionary& dic, int depth) {
  return userOf(dic, depth, RecordPlace());
}

UserPtr ZizaJsonStatusParser::dicToSearchUser(const NSDictionary& dic) {
  auto u = std::make_shared<User>();
  u->userId = int64Of(dic, "to_user_id");
  u->username = textOf(dic.objectRefForKey("to_user"));
  u->screenName = u->username;
  u->profileImageUrl = RecordText::textOf(dic.objectRefForKey("profile_image_url"));
  return u;
}

// ---- Replies ----

std::optional<StatusArray> ZizaJsonStatusParser::parseToStatuses(std::string_view reply) {
  Value root = parseReply(reply);
  if (!root.isArray()) return std::nullopt;
  return statusesOf(*root.arrayPointer(), RecordPlace::ofReply(root));
}

std::optional<StatusArray> ZizaJsonStatusParser::parseToStatusArray(std::string_view reply) {
  return parseToStatuses(reply);
}

std::optional<StatusArray> ZizaJsonStatusParser::parseDicToStatuses(std::string_view reply) {
  Value root = parseReply(reply);
  if (!root.isDictionary()) return std::nullopt;
  NSStatusesInfo page;
  fillStatuses(page, *root.dictionaryPointer());
  return std::move(page.statuses);
}

std::shared_ptr<NSStatusesInfo> ZizaJsonStatusParser::pageWithCursors(const NSDictionary& dic) {
  auto info = std::make_shared<NSStatusesInfo>();
  info->previous_cursor = llValue(dic, "previous_cursor", 0);
  info->next_cursor = llValue(dic, "next_cursor", 0);
  info->total_number = intValue(dic, "total_number", 0);
  return info;
}

void ZizaJsonStatusParser::fillStatuses(NSStatusesInfo& info, const NSDictionary& dic,
                                        std::string_view key) {
  const Value& statuses = dic.objectRefForKey(key);
  if (!statuses.isArray()) return;
  // Every caller passes a reply it has just read and holds alone.
  info.statuses = statusesOf(*statuses.arrayPointer(), RecordPlace::ofReply(dic));
}

std::shared_ptr<NSStatusesInfo> ZizaJsonStatusParser::parseDicToStatusesInfo(
    std::string_view reply) {
  Value root = parseReply(reply);
  if (!root.isDictionary()) return nullptr;
  const NSDictionary& dic = *root.dictionaryPointer();
  auto info = pageWithCursors(dic);
  fillStatuses(*info, dic);
  return info;
}

std::shared_ptr<NSStatusesInfo> ZizaJsonStatusParser::parseDicToNormalStatusesInfo(
    std::string_view reply) {
  Value root = parseReply(reply);
  if (!root.isDictionary()) return nullptr;
  const NSDictionary& dic = *root.dictionaryPointer();
  auto info = pageWithCursors(dic);
  info->otherInfo = Value(llValue(dic, "query_id", 0));
  fillStatuses(*info, dic);
  const Value& sponsor = dic.objectRefForKey("SponsorDromel");
  if (sponsor.isDictionary() && info->statuses) {
    // The sponsor shows as the second item; on a shorter page it closes the list.
    StatusArray& list = *info->statuses;
    size_t at = std::min<size_t>(1, list.size());
    list.insert(list.begin() + at,
                statusOf(*sponsor.dictionaryPointer(), 0, RecordPlace::ofReply(root)));
  }
  return info;
}

std::optional<StatusArray> ZizaJsonStatusParser::parseDicToProductStatuses(std::string_view) {
  return std::nullopt;
}

StatusPtr ZizaJsonStatusParser::parseToStatus(std::string_view reply) {
  Value root = parseReply(reply);
  if (!root.isDictionary()) return nullptr;
  return statusOf(*root.dictionaryPointer(), 0, RecordPlace::ofReply(root));
}

UserPtr ZizaJsonStatusParser::parseToUser(std::string_view reply) {
  Value root = parseReply(reply);
  if (!root.isDictionary()) return nullptr;
  return userOf(*root.dictionaryPointer(), 0, RecordPlace::ofReply(root));
}

std::vector<UserPtr> ZizaJsonStatusParser::parseToSearchUserList(std::string_view reply) {
  Value root = parseReply(reply);
  std::vector<UserPtr> users;
  if (root.isArray()) {
    for (const Value& item : *root.arrayPointer())
      if (item.isDictionary())
        users.push_back(userOf(*item.dictionaryPointer(), 0, RecordPlace::ofReply(root)));
  } else if (root.isDictionary()) {
    Value results = root.dictionary()->objectForKey("results");
    if (results.isArray())
      for (const Value& item : *results.arrayPointer())
        if (item.isDictionary()) users.push_back(dicToSearchUser(*item.dictionaryPointer()));
  }
  return users;
}
