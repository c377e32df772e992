/*
 * Builds a JSON feed reply from one seeded xorshift generator. makeFeedReply writes the page
 * wrapper and calls appendStatus once per status. appendStatus draws its fields in a fixed order
 * and appends a user, a rank and a text through the helpers, and for a top-level status it may
 * recurse once for a repost. Every helper appends to the same string and draws from the same
 * Random, so the bytes depend only on the count and the seed. Adding, removing or reordering a
 * draw changes every value after it. Strings go out already escaped as JSON, and phrase-table text
 * is inserted as it stands.
 */
#include "json/FeedReplyGenerator.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Small deterministic generator (the same sequence everywhere, unlike std:: distributions).
class Random {
 public:
  // A xorshift state of zero stays zero forever, so a zero seed is taken as 1.
  explicit Random(uint32_t seed) : state_(seed ? seed : 1) {}
  // Three xor-shifts (13, 17, 5) advance the state; a nonzero state never becomes zero, and the
  // new state is the value returned.
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Yields 0..n-1 as a remainder, so n must not be zero.
  uint32_t below(uint32_t n) { return next() % n; }
  // Holds for `percent` of the 100 outcomes of below(100): chance(40) holds on 0..39, chance(0)
  // never holds and chance(100) always does.
  bool chance(uint32_t percent) { return below(100) < percent; }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(uint32_t(N))];
  }

 private:
  uint32_t state_;
};

constexpr std::string_view kPhrases[] = {
    "多晶硅价格本周回升至每吨16.5万元",
    "行业库存持续下降",
    "国家能源局发布前三季度新增装机数据",
    "分布式光伏占比明显提升",
    "风电新增并网容量达1023万千瓦，同比增长三成",
    "储能项目招标规模创新高",
    "上游硅料企业开工率维持在八成以上",
    "组件出口欧洲市场回暖",
    "电池片环节盈利能力分化",
    "地方补贴政策陆续落地",
    "逆变器厂商加快海外布局",
    "电网消纳能力成为关注焦点",
    "专家认为明年装机有望继续增长",
    "【快讯】",
    "（记者 王磊 报道）",
    "详见附件：",
};

constexpr std::string_view kSources[] = {"能源报", "行业资讯客户端", "光伏观察", "web", "财经日报"};
constexpr std::string_view kCities[] = {"上海 徐汇区", "北京 海淀区", "江苏 无锡", "浙江 杭州",
                                        "广东 深圳"};
constexpr std::string_view kNames[] = {"行业观察", "新能源前沿",  "光伏小编", "储能研究院",
                                       "风电周刊", "solar_daily", "电力圈"};

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

void appendNumber(std::string& out, long long n) {
  out += std::to_string(n);
}

// A ranking weight as a ranking service writes it: in exponent form, of either sign, now and
// then far beyond a double's exact powers of ten (1e-40 .. 1e+40), once in a while a zero of
// either sign.
void appendRank(std::string& out, Random& r) {
  const bool negative = r.chance(40);
  // Two draws in a hundred give an exact zero, of either sign. Otherwise the mantissa runs from
  // 1.000000 to 9.999999 in steps of 1e-6, so %.6e always writes the exponent 00, which is then
  // replaced.
  const double mantissa = r.chance(2) ? 0.0 : 1.0 + r.below(9000000) / 1e6;
  // below(81) is 0..80, which makes the exponent -40..+40.
  const int exponent = int(r.below(81)) - 40;
  char rank[40];
  std::snprintf(rank, sizeof rank, "%.6e", negative ? -mantissa : mantissa);
  // The exponent is written as it was drawn, in any of the forms JSON allows.
  char* e = std::strchr(rank, 'e');
  const char letter = r.chance(50) ? 'e' : 'E';
  // Rewrites the text from the 'e' on: "-3.141593e+00" becomes "-3.141593E-17", or "3.141593e7"
  // when the plus sign is left out.
  std::snprintf(e, size_t(rank + sizeof rank - e), r.chance(50) ? "%c%+d" : "%c%d", letter,
                exponent);
  out += rank;
}

// Status text: Chinese phrases, now and then with the escapes real replies carry.
std::string statusText(Random& r) {
  std::string t;
  // Three to eight phrases.
  const int phrases = 3 + int(r.below(6));
  for (int i = 0; i < phrases; ++i) {
    t += r.pick(kPhrases);
    // Draws 6 and 7 take the default, so a plain space follows about a quarter of the phrases. The
    // other separators already carry their JSON backslashes, so a reader has to unescape them.
    switch (r.below(8)) {
      case 0:
        t += "，";
        break;
      case 1:
        t += "。";
        break;
      case 2:
        t += "\\n";
        break;
      case 3:
        t += " \\\"数据\\\" ";
        break;
      case 4:
        t += " http:\\/\\/news.example.cn\\/" + std::to_string(r.below(100000)) + " ";
        break;
      case 5:
        t += "\\u3001";
        break;
      default:
        t += " ";
        break;
    }
  }
  // One text in ten ends with a UTF-16 surrogate-pair escape.
  if (r.chance(10)) t += " \\ud83d\\udcc8";
  return t;
}

void appendUser(std::string& out, Random& r, long long id) {
  out += "{\"id\":";
  appendNumber(out, id);
  out += ",\"idstr\":";
  appendQuoted(out, std::to_string(id));
  out += ",\"screen_name\":";
  const std::string_view name = r.pick(kNames);
  appendQuoted(out, std::string(name) + std::to_string(r.below(100)));
  out += ",\"name\":";
  appendQuoted(out, "industry" + std::to_string(id % 100000));
  out += ",\"provice\":\"31\",\"city\":\"1000\",\"location\":";
  appendQuoted(out, r.pick(kCities));
  out += ",\"description\":";
  appendQuoted(out, std::string(r.pick(kPhrases)) + "<br />每日行情\\r\\n与深度分析");
  out += ",\"url\":\"\",\"profile_image_url\":\"http:\\/\\/tp1.img.example\\/";
  appendNumber(out, id);
  out += "\\/50\\/1.jpg\",\"gender\":";
  appendQuoted(out, r.chance(50) ? "m" : "f");
  // Seconds from UTC, west of it negative.
  out += ",\"utc_offset\":";
  // below(27)-12 gives -12..+14 hours; a draw of 0 gives -43200.
  appendNumber(out, (int(r.below(27)) - 12) * 3600);
  out += ",\"followers_count\":";
  appendNumber(out, r.below(2000000));
  out += ",\"friends_count\":";
  appendNumber(out, r.below(2000));
  out += ",\"statuses_count\":";
  appendNumber(out, r.below(50000));
  out += ",\"favourites_count\":";
  appendNumber(out, r.below(500));
  out += ",\"created_at\":\"Mon Mar 12 09:21:44 +0800 2012\",\"following\":";
  out += r.chance(30) ? "true" : "false";
  out += ",\"allow_all_act_msg\":false,\"geo_enabled\":true,\"verified\":";
  out += r.chance(40) ? "true" : "false";
  out += ",\"verified_reason\":";
  // The empty string is written in six replies of ten.
  appendQuoted(out, r.chance(40) ? "新能源行业分析师" : "");
  out += "}";
}

void appendStatus(std::string& out, Random& r, long long id, bool allowRepost) {
  // One draw per statement: the order of function arguments is not fixed.
  const uint32_t day = 1 + r.below(28), hour = r.below(24);
  const uint32_t minute = r.below(60), second = r.below(60);
  char created[64];
  // %02u pads each field, so day 7 at hour 9 reads "Sat Dec 07 09:...".
  std::snprintf(created, sizeof created, "Sat Dec %02u %02u:%02u:%02u +0800 2013", day, hour,
                minute, second);
  out += "{\"created_at\":";
  appendQuoted(out, created);
  out += ",\"id\":";
  appendNumber(out, id);
  out += ",\"mid\":";
  appendQuoted(out, std::to_string(id));
  out += ",\"eid\":";
  // eid falls in 88000..97999.
  appendNumber(out, 88000 + r.below(10000));
  out += ",\"text\":";
  appendQuoted(out, statusText(r));
  out += ",\"source\":\"<a href=\\\"http:\\/\\/app.example.cn\\/u\\/1\\\" rel=\\\"nofollow\\\">";
  out += r.pick(kSources);
  out +=
      "<\\/a>\",\"favorited\":false,\"truncated\":false,\"in_reply_to_status_id\":\"\","
      "\"in_reply_to_user_id\":\"\",\"in_reply_to_screen_name\":\"\"";
  // Both picture addresses are named after the status id.
  if (r.chance(40)) {
    out += ",\"thumbnail_pic\":\"http:\\/\\/ww2.img.example\\/thumbnail\\/";
    appendNumber(out, id);
    out += ".jpg\",\"bmiddle_pic\":\"http:\\/\\/ww2.img.example\\/bmiddle\\/";
    appendNumber(out, id);
    out += ".jpg\"";
  }
  if (r.chance(15)) {
    // Anywhere on the earth: south of the equator and west of Greenwich are negative.
    const double latitude = -90.0 + r.below(180000000) / 1e6;
    const double longitude = -180.0 + r.below(360000000) / 1e6;
    char geo[96];
    std::snprintf(geo, sizeof geo, ",\"geo\":{\"type\":\"Point\",\"coordinates\":[%.6f,%.6f]}",
                  latitude, longitude);
    out += geo;
  } else {
    out += ",\"geo\":null";
  }
  out += ",\"comments_count\":";
  appendNumber(out, r.below(500));
  out += ",\"reposts_count\":";
  appendNumber(out, r.below(3000));
  out += ",\"attitudes_count\":";
  appendNumber(out, r.below(100));
  out += ",\"score\":";
  char score[32];
  // A score of 0.000 to 99.999, always with three decimals.
  std::snprintf(score, sizeof score, "%.3f", r.below(100000) / 1000.0);
  out += score;
  out += ",\"rank\":";
  appendRank(out, r);
  out += ",\"s_url_type\":";
  appendQuoted(out, r.chance(50) ? "article" : "status");
  out += ",\"user\":";
  // User ids fall in 1893458120..1893463119.
  appendUser(out, r, 1893458120LL + r.below(5000));
  // The nested call passes false, so a repost never has a repost of its own.
  if (allowRepost && r.chance(30)) {
    out += ",\"retweeted_status\":";
    // The repost's id lies below its status's id by 177540000000 plus 0..99999.
    appendStatus(out, r, id - 177540000000LL - r.below(100000), false);
  }
  out += "}";
}

}  // namespace

std::string makeFeedReply(int statuses, uint32_t seed) {
  Random r(seed);
  std::string out;
  // This is only a size estimate; reserving space avoids regrowth but does not limit the output.
  out.reserve(size_t(statuses) * 2600 + 256);
  const long long firstId = 3652874118035870LL;
  out += "{\"statuses\":[";
  for (int i = 0; i < statuses; ++i) {
    if (i) out += ',';
    // Ids descend without overlap: status i gets firstId-1000i minus 0..999, so i=1 lies between
    // 3652874118034870 and 3652874118033871.
    appendStatus(out, r, firstId - 1000LL * i - r.below(1000), true);
  }
  out += "],\"hasvisible\":false,\"previous_cursor\":0,\"next_cursor\":";
  // The next cursor lies below every status id drawn.
  appendNumber(out, firstId - 1000LL * statuses);
  out += ",\"total_number\":";
  // total_number is seven times the count, e.g. 3500 for 500 statuses.
  appendNumber(out, statuses * 7);
  out += ",\"query_id\":\"q\"}";
  return out;
}
