// The platform's mobile site: its registration page and the accounts it makes, their passwords
// kept as salted hashes.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bitset>
#include <string_view>

#include "server/DemoData.h"
#include "server/PlatformReplies.h"
#include "server/PlatformService.h"
#include "server/Punycode.h"
#include "server/ServerRequest.h"

namespace zept::server {

namespace {

constexpr int kPasswordHashRounds = 20000;

// A registered account's password as it is kept: PBKDF2-HMAC-SHA256 over the salt, in hex.
std::string passwordHash(const std::string& password, const std::string& salt) {
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPasswordHashRounds, EVP_sha256(),
                        sizeof out, out) != 1)
    return {};
  return hexOf(out, sizeof out);
}

// What an account may be registered with: an address as long as mail allows, a password of a
// sensible length, neither with control characters.
constexpr size_t kLongestLogin = 254;
constexpr size_t kLongestPassword = 128;

bool hasControlCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Characters that show nothing, show as a blank, or change how the text around them is shown, so
// that an address holding them passes for another ("reader<NBSP>@..." shows as "reader "): the
// controls (C0, DEL, C1), every white space (the no-break, en, em, ideographic and other spaces,
// the line and paragraph separators), every format character (bidirectional marks, embeddings,
// overrides and isolates, joiners, the hieroglyph and shorthand format controls ...), and every
// invisible character (zero-width spaces, soft hyphens, variation selectors, tag characters,
// Hangul fillers, the blank braille pattern ...).
bool hidesOrReorders(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || u_hasBinaryProperty(code, UCHAR_WHITE_SPACE) ||
         u_charType(code) == U_FORMAT_CHAR || isInvisibleCharacter(c);
}

// Code points no reader can tell apart or rely on: unassigned ones (a later Unicode may make them
// anything), private-use ones (each font draws its own, most nothing), and the noncharacters
// (never meant for text passed on; named as well, as the hiding characters are).
bool isUnsettled(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  const int8_t type = u_charType(code);
  return type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_SURROGATE ||
         u_hasBinaryProperty(code, UCHAR_NONCHARACTER_CODE_POINT) || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c & 0xFFFE) == 0xFFFE;
}

bool isCombiningMark(char32_t c) {
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The dots a domain's labels are parted by: "." and those a Chinese or Japanese keyboard types
// for it (ideographic, fullwidth, halfwidth ideographic), which a mail host reads as ".".
bool isDomainDot(char32_t c) {
  return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

// Whether a plain address (isPlainAddress) is shaped as mail writes one: a local part and a
// domain on either side of its "@"; no label of the domain empty ("zept.example." names the
// host "zept.example" does, and would make a second account for one mailbox) and each parted
// by "." alone (the other dots are "." to a mail host); no combining mark with nothing of its
// own to sit on (at the start, or right after "@" or a dot, where it would draw over them or
// make a name of marks alone); none of the characters the pages quote.
bool isShapedAsAddress(std::string_view login) {
  const size_t at = login.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == login.size() ||
      login.find_first_of(" <>\"'&") != std::string_view::npos)
    return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(login.data());
  const auto length = static_cast<int32_t>(login.size());
  char32_t before = '@';  // as at the start: nothing to sit on
  for (int32_t i = 0; i < length;) {
    const bool inDomain = size_t(i) > at;
    UChar32 code;
    U8_NEXT(bytes, i, length, code);
    if (code < 0) return false;
    const auto c = static_cast<char32_t>(code);
    if (isCombiningMark(c) && (before == '@' || isDomainDot(before))) return false;
    if (inDomain && isDomainDot(c) && (c != '.' || before == '@' || before == '.')) return false;
    before = c;
  }
  return before != '.';
}

// A set of scripts (UScriptCode), every script for a text with no letter of its own.
using ScriptSet = std::bitset<256>;

// The scripts a character is written in (its script extensions), with the writing systems that
// join them: Han is written in Chinese (with Bopomofo), Japanese and Korean, the kana in
// Japanese, Hangul in Korean, Bopomofo beside Han.  None for a character of every script
// (digits, punctuation, combining marks).
ScriptSet scriptsOf(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode codes[64];
  const int n = uscript_getScriptExtensions(c, codes, 64, &status);
  ScriptSet s;
  if (U_FAILURE(status)) return s;
  for (int i = 0; i < n; ++i) {
    const UScriptCode code = codes[i];
    if (code == USCRIPT_COMMON || code == USCRIPT_INHERITED) return ScriptSet();
    if (size_t(code) < s.size()) s.set(size_t(code));
  }
  if (s.test(USCRIPT_HAN))
    s.set(USCRIPT_HAN_WITH_BOPOMOFO).set(USCRIPT_JAPANESE).set(USCRIPT_KOREAN);
  if (s.test(USCRIPT_HIRAGANA) || s.test(USCRIPT_KATAKANA)) s.set(USCRIPT_JAPANESE);
  if (s.test(USCRIPT_HANGUL)) s.set(USCRIPT_KOREAN);
  if (s.test(USCRIPT_BOPOMOFO)) s.set(USCRIPT_HAN_WITH_BOPOMOFO);
  return s;
}

// Whether a local part or a domain label is written in one script: every letter of one script
// (a Cyrillic "a" among Latin letters is another account's name to the eye), or Latin beside the
// scripts of one of the Chinese, Japanese or Korean ways of writing, as their readers mix them.
bool isOfOneScript(std::string_view text) {
  ScriptSet all, besideLatin;
  all.set();
  besideLatin.set();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
    const ScriptSet s = scriptsOf(c);
    if (s.none()) continue;
    all &= s;
    if (!s.test(USCRIPT_LATIN)) besideLatin &= s;
  }
  return all.any() || besideLatin.test(USCRIPT_HAN_WITH_BOPOMOFO) ||
         besideLatin.test(USCRIPT_JAPANESE) || besideLatin.test(USCRIPT_KOREAN);
}

// Whether an address reads, to a mail host and to a reader, as what it shows (`key`, its
// loginKey): one "@" there as here (a fullwidth or small one is an "@" to a mail host, and a second
// makes another mailbox of it), no character of its domain read as a dot but ".", and the local
// part and each label of the domain of one script.
bool readsAsItShows(std::string_view login, const std::string& key) {
  const size_t at = key.find('@');
  if (at == std::string::npos || key.find('@', at + 1) != std::string::npos ||
      std::count(login.begin(), login.end(), '@') != 1)
    return false;
  const std::string_view domain = std::string_view(key).substr(at + 1);
  const std::string_view typedDomain = login.substr(login.find('@') + 1);
  if (std::count(domain.begin(), domain.end(), '.') !=
      std::count(typedDomain.begin(), typedDomain.end(), '.'))
    return false;
  if (!isOfOneScript(std::string_view(key).substr(0, at))) return false;
  for (size_t start = 0; start <= domain.size();) {
    const size_t dot = std::min(domain.find('.', start), domain.size());
    if (!isOfOneScript(domain.substr(start, dot - start))) return false;
    start = dot + 1;
  }
  return true;
}

// Where the registration pages lead back to: the address the app gave when it is a web address
// (a "javascript:" one would run in the page), else the site's root.
constexpr size_t kLongestBackAddress = 2048;

std::string backAddressOf(const RecordedRequest& r) {
  std::string back = r.paramOr("backURL");
  std::string scheme = lowercaseASCII(back.substr(0, 8));
  bool web = scheme.starts_with("http://") || scheme.starts_with("https://");
  if (!web || back.size() > kLongestBackAddress || hasControlCharacters(back) || !isUTF8(back))
    return "/";
  return back;
}

// NFKC with full case folding (PlatformService::loginKey).
std::string foldedAddress(std::string_view login);

// The Cyrillic and Greek letters that look like a Latin letter, by the Latin letter they pass
// for, in the lower case of NFKC with case folding (an upper-case lookalike, "В" for "B", is
// folded to its lower case first, so it is here by that): whole words of such letters ("аре" in
// Cyrillic) read as a Latin word ("ape").  Where a letter's two cases look like two Latin
// letters (Greek "ν" like "v", its "Ν" like "N") the lower case, which addresses are typed in,
// decides.  Not covered: other scripts' lookalikes (Armenian, Cherokee ...), Latin letters that
// look like one another or like digits ("l" and "1", "rn" and "m"), which tell real addresses
// apart, and marks over a letter.
constexpr std::pair<char32_t, char> kLatinLookalikes[] = {
    {U'α', 'a'}, {U'β', 'b'}, {U'γ', 'y'}, {U'ε', 'e'}, {U'ζ', 'z'}, {U'η', 'n'}, {U'ι', 'i'},
    {U'κ', 'k'}, {U'ν', 'v'}, {U'ο', 'o'}, {U'ρ', 'p'}, {U'τ', 't'}, {U'υ', 'u'}, {U'χ', 'x'},
    {U'ω', 'w'}, {U'а', 'a'}, {U'в', 'b'}, {U'е', 'e'}, {U'к', 'k'}, {U'м', 'm'}, {U'н', 'h'},
    {U'о', 'o'}, {U'р', 'p'}, {U'с', 'c'}, {U'т', 't'}, {U'у', 'y'}, {U'х', 'x'}, {U'ь', 'b'},
    {U'ѕ', 's'}, {U'і', 'i'}, {U'ј', 'j'}, {U'һ', 'h'}, {U'ӏ', 'l'}, {U'ү', 'y'}, {U'ԁ', 'd'},
    {U'ԛ', 'q'}, {U'ԝ', 'w'},
};

std::u32string utf32Of(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  return out;
}

std::string utf8Of(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    uint8_t bytes[4];
    int32_t n = 0;
    UBool failed = false;
    U8_APPEND(bytes, n, 4, static_cast<UChar32>(c), failed);
    if (!failed) out.append(reinterpret_cast<const char*>(bytes), size_t(n));
  }
  return out;
}

// The text with each lookalike letter as the Latin letter it passes for.
std::u32string skeletonOf(std::u32string text) {
  for (char32_t& c : text) {
    auto it = std::find_if(std::begin(kLatinLookalikes), std::end(kLatinLookalikes),
                           [c](const auto& pair) { return pair.first == c; });
    if (it != std::end(kLatinLookalikes)) c = static_cast<char32_t>(it->second);
  }
  return text;
}

// A domain label (folded) as mail and name servers carry it: its skeleton in ASCII, a label of
// other characters as "xn--" and its Punycode; one given as "xn--..." is read back first, so
// that both spellings of a label are one.  A label that is no Punycode stays as it is.
std::string asciiLabelOf(std::string_view label) {
  std::u32string text = utf32Of(label);
  if (label.starts_with("xn--")) {
    if (auto decoded = textOfPunycode(label.substr(4)))
      text = utf32Of(foldedAddress(utf8Of(*decoded)));
  }
  text = skeletonOf(std::move(text));
  if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; }))
    return utf8Of(text);
  auto encoded = punycodeOf(text);
  return encoded ? "xn--" + *encoded : std::string(label);
}

}  // namespace

std::string PlatformService::accountKey(std::string_view login) {
  const std::string key = loginKey(login);
  const size_t at = key.rfind('@');
  if (at == std::string::npos) return utf8Of(skeletonOf(utf32Of(key)));
  std::string out = utf8Of(skeletonOf(utf32Of(std::string_view(key).substr(0, at)))) + "@";
  const std::string_view domain = std::string_view(key).substr(at + 1);
  for (size_t start = 0; start <= domain.size();) {
    const size_t dot = std::min(domain.find('.', start), domain.size());
    if (start > 0) out += '.';
    out += asciiLabelOf(domain.substr(start, dot - start));
    start = dot + 1;
  }
  return out;
}

bool PlatformService::isPlainAddress(std::string_view login) {
  return everyCharacter(login, [](char32_t c) { return !hidesOrReorders(c) && !isUnsettled(c); });
}

std::string PlatformService::loginKey(std::string_view login) {
  return foldedAddress(login);
}

namespace {

std::string foldedAddress(std::string_view login) {
  // Mail hosts tell neither the domain nor, in practice, the local part apart by case, and two
  // accounts whose addresses differ in case alone, or in a letter's width, style or composition
  // ("ｒｅａｄｅｒ", a mathematical bold "𝐫", "é" as one character or as "e" and an accent),
  // would pass for one another.  NFKC with full case folding makes them one text.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (U_FAILURE(status)) return lowercaseASCII(login);
  const icu::UnicodeString folded = folding->normalize(
      icu::UnicodeString::fromUTF8(icu::StringPiece(login.data(), int32_t(login.size()))), status);
  if (U_FAILURE(status)) return lowercaseASCII(login);
  std::string key;
  folded.toUTF8String(key);
  return key;
}

}  // namespace

std::string hexOf(const unsigned char* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

bool passwordMatches(const nlohmann::json& user, const std::string& given) {
  if (user.contains("password")) return user.value("password", "") == given;
  std::string kept = user.value("password_hash", "");
  std::string hash = passwordHash(given, user.value("password_salt", ""));
  return !kept.empty() && hash.size() == kept.size() &&
         CRYPTO_memcmp(hash.data(), kept.data(), kept.size()) == 0;
}

// A refused form comes back with the address the reader typed, when it is text a page may hold
// (UTF-8, no control characters, no longer than an address may be); a password is never written
// into a page.
ServerReply PlatformService::registerPage(const RecordedRequest& r, const std::string& problem) {
  const std::string back = backAddressOf(r);
  std::string typed = r.paramOr("email");
  if (!isUTF8(typed) || typed.size() > kLongestLogin || !isPlainAddress(typed)) typed.clear();
  return signInPage(
      "注册紫扎微博",
      "<h1>注册紫扎微博</h1>" + refusalOf(problem) +
          "<form method=\"post\" action=\"/prog/wapsite/sso/register.php\">"
          "<input type=\"hidden\" name=\"backURL\" value=\"" +
          htmlEscape(back) +
          "\">"
          "<label>邮箱</label><input id=\"email\" name=\"email\" type=\"email\" value=\"" +
          htmlEscape(typed) +
          "\">"
          "<label>密码</label><input id=\"password\" name=\"password\" type=\"password\">"
          "<input type=\"submit\" value=\"立即注册\"></form>"
          "<p class=\"links\"><a href=\"" +
          htmlEscape(back) + "\">返回</a></p>");
}

ServerReply PlatformService::registerSubmit(const RecordedRequest& r) {
  std::string login = r.paramOr("email");
  std::string password = r.paramOr("password");
  if (login.size() > kLongestLogin || !isPlainAddress(login) || !isShapedAsAddress(login) ||
      !readsAsItShows(login, loginKey(login)))
    return registerPage(r, "请输入正确的邮箱地址");
  const size_t at = login.find('@');
  if (password.size() < 6) return registerPage(r, "密码至少6位");
  if (password.size() > kLongestPassword || hasControlCharacters(password))
    return registerPage(r, "密码不能超过128位，也不能含有控制字符");
  if (!registrations_.take(r.remoteAddress)) {
    ServerReply page = registerPage(r, "注册过于频繁，请稍后再试");
    page.status = 429;
    page.headers.emplace_back("Retry-After",
                              std::to_string(registrations_.secondsUntilNext(r.remoteAddress)));
    return page;
  }
  // Hashed before the lock is taken: other requests go on meanwhile.
  unsigned char saltBytes[16];
  if (RAND_bytes(saltBytes, sizeof saltBytes) != 1) return registerPage(r, "注册失败，请稍后再试");
  std::string salt = hexOf(saltBytes, sizeof saltBytes);
  std::string hash = passwordHash(password, salt);
  if (hash.empty()) return registerPage(r, "注册失败，请稍后再试");
  PlatformAccount made;
  {
    locks::MutexLock changing(changeMutex_);
    locks::MutexLock lock(mutex_);
    // One account an address, whatever the case, width, style or composition of its letters,
    // letters of another script that look like its own, or the spelling of its domain.
    if (loginIndex_.count(login) || loginKeyIndex_.count(accountKey(login)))
      return registerPage(r, "该邮箱已注册");
    const int64_t id = newestUserId_ + 1;
    std::string name = login.substr(0, at);
    if (userByName(name)) name += std::to_string(id);
    Json account = {{"id", id},
                    {"login", login},
                    {"password_salt", salt},
                    {"password_hash", hash},
                    {"registered", true},
                    {"screen_name", name},
                    {"name", name},
                    {"gender", "n"},
                    {"location", ""},
                    {"description", ""}};
    if (!keep(lock, {{"account", account}})) return registerPage(r, kStorageRefused);
    addUser(std::move(account));
    made = accountOf(*userById(id));
  }
  // The content server beside the platform hears of it once the lock is let go, before the
  // page says it is made.
  std::function<void(const PlatformAccount&)> listener;
  {
    locks::MutexLock lock(besideMutex_);
    listener = accountListener_;
  }
  if (listener) listener(made);
  const std::string back = backAddressOf(r);
  return signInPage("注册成功", "<h1 id=\"done\">注册成功</h1><p class=\"hint\">" +
                                    htmlEscape(login) +
                                    " 已可登录，回到应用绑定帐号即可。</p>"
                                    "<p class=\"links\"><a href=\"" +
                                    htmlEscape(back) + "\">返回</a></p>");
}

}  // namespace zept::server
