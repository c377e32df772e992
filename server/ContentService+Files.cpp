// Pictures drawn on request, the stylesheet, the demo site's pages and the short links.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "server/ContentService.h"
#include "server/ServiceReplies.h"
#include "server/UploadedPicture.h"

namespace zept::server {

// ---------------------------------------------------------------------------------------------
// Pictures, stylesheet and web pages.

const DemoStatus* ContentService::videoStatus(const std::string& name) const {
  return data_.lists().video(name);
}

namespace {

// A picture, kept a day by the client, and taken for nothing but the type it is served as.
ServerReply cachedImage(ServerReply picture) {
  picture.headers.emplace_back("Cache-Control", "max-age=86400");
  return picture;
}
ServerReply cachedImage(std::string bytes, const char* type) {
  return cachedImage(pictureReply(std::move(bytes), type));
}

// The name of a file of the given ending ("x.jpg" -> "x"); none for another ending.
std::optional<std::string> nameBefore(const std::string& file, std::string_view ending) {
  if (file.size() <= ending.size() || !file.ends_with(ending)) return std::nullopt;
  return file.substr(0, file.size() - ending.size());
}

}  // namespace

ServerReply ContentService::staticFile(const RecordedRequest& r, const std::string& path,
                                       Later& later) const {
  auto parts = split(r.path, "/");
  const std::string top = parts.empty() ? std::string() : lowercaseASCII(parts[0]);
  std::optional<ServerReply> reply;
  if (top == "pic")
    reply = photo(parts, later);
  else if (top == "img")
    reply = imageFile(r, parts, later);
  else if (top == "avatar")
    reply = avatar(parts, later);
  if (!reply) reply = siteFile(r, path);
  if (!reply && top == "company") reply = companyPage(r, parts);
  if (!reply && top == "news") reply = articlePage(parts);
  if (!reply && top == "video") reply = videoPage(parts, later);
  // A short link of the microblog platform ("/<code>"), for when its host is mapped here too.
  if (!reply && parts.size() == 1 && isShortCode(parts[0]) && data_.article(parts[0]))
    reply = redirect(std::string(kBase) + "/news/" + parts[0] + ".html");
  return reply ? std::move(*reply) : notFound();
}

// /pic/{thumbnail|bmiddle|large}/<name>.{jpg|gif}: the three sizes the app derives from a
// thumbnail address by replacing "thumbnail"; a GIF is the photo animated.
std::optional<ServerReply> ContentService::photo(const std::vector<std::string>& parts,
                                                 Later& later) const {
  if (parts.size() != 3) return std::nullopt;
  static const std::map<std::string, std::pair<int, int>> kSizes = {
      {"thumbnail", {160, 120}}, {"bmiddle", {440, 330}}, {"large", {880, 660}}};
  auto size = kSizes.find(parts[1]);
  auto jpeg = nameBefore(parts[2], ".jpg"), gif = nameBefore(parts[2], ".gif");
  const std::string name = jpeg ? *jpeg : gif ? *gif : std::string();
  if (size == kSizes.end() || !isPlainName(name)) return notFound();
  const int width = size->second.first, height = size->second.second;
  // <name>.gif: the animated form of the same photo.
  if (gif) {
    later = [this, name, width, height] {
      return cachedImage(pictures_.photoGIF(name, width, height), "image/gif");
    };
    return ServerReply();
  }
  // A picture a client uploaded is served as it came, in every size, as what its bytes are.
  // Its file stays as long as the service.
  if (auto up = uploadedPictures_.find(name); up != uploadedPictures_.end()) {
    later = [file = up->second] { return uploadedPhoto(file); };
    return ServerReply();
  }
  later = [this, name, width, height] {
    return cachedImage(pictures_.photoJPEG(name, width, height), "image/jpeg");
  };
  return ServerReply();
}

ServerReply ContentService::uploadedPhoto(const std::filesystem::path& file) {
  RecordedRequest::FilePart kept;
  kept.spooled = file;
  return cachedImage(uploadedPictureReply(kept.bytes()));
}

// Pictures under /img: start-up adverts, banners, channel pictures and the test sample.
std::optional<ServerReply> ContentService::imageFile(const RecordedRequest& r,
                                                     const std::vector<std::string>& parts,
                                                     Later& later) const {
  // A banner of the name and size, drawn once the lock is let go.
  auto banner = [&](std::string name, int width, int height) {
    later = [this, name = std::move(name), width, height] {
      return cachedImage(pictures_.bannerJPEG(name, width, height), "image/jpeg");
    };
    return ServerReply();
  };
  // /img/startup/<name>.jpg: a start-up advert, the window's size at scale 2.
  if (parts.size() == 3 && parts[1] == "startup") {
    auto name = nameBefore(parts[2], ".jpg");
    if (!name || !isPlainName(*name)) return notFound();
    return banner(*name, 640, 920);
  }
  // /img/banner/<name>.jpg, and its small form for screens that are not retina.
  if (parts.size() == 3 && parts[1] == "banner") {
    auto small = nameBefore(parts[2], "_290x60");
    auto name = nameBefore(small ? *small : parts[2], ".jpg");
    if (!name || !isPlainName(*name)) return notFound();
    return small ? banner(*name, 290, 60) : banner(*name, 640, 200);
  }
  // /img/channel/<id>/<kind>.png or <kind>@2x.png
  if (parts.size() == 4 && parts[1] == "channel") {
    const DemoChannel* ch = data_.channel(static_cast<int>(integerOf(parts[2])));
    auto kind = nameBefore(parts[3], ".png");
    if (!ch || !kind) return notFound();
    auto doubled = nameBefore(*kind, "@2x");
    if (doubled) kind = doubled;
    if (!PictureFactory::isChannelImageKind(*kind)) return notFound();
    later = [this, kind = *kind, id = ch->id, name = ch->name, scale = doubled ? 2 : 1] {
      return cachedImage(channelImage(kind, id, name, scale), "image/png");
    };
    return ServerReply();
  }
  if (parts.size() == 3 && parts[1] == "sample") {
    later = [this, &r, file = parts[2]] { return samplePicture(r, file); };
    return ServerReply();
  }
  return std::nullopt;
}

// /img/sample/<name>.png: a picture for tests of clients that cache what they fetch.  It carries
// the weak ETag W/"<v>" (query "v", default "v1") and answers 304 to a request whose
// If-None-Match names that tag; "delay" (milliseconds, kMaxSampleDelay at most) holds the answer
// back and "length" pads the body with zeros or cuts it to that many bytes.
ServerReply ContentService::samplePicture(const RecordedRequest& r, const std::string& file) const {
  auto name = nameBefore(file, ".png");
  std::string version = r.paramOr("v", "v1");
  if (!name || !isPlainName(*name) || !isPlainName(version)) return notFound();
  std::string tag = "\"" + version + "\"";
  ServerReply reply;
  if (r.header("If-None-Match").find(tag) != std::string::npos) {
    reply = textReply(304, "", "");
  } else {
    reply = textReply(200, "image/png", pictures_.avatarPNG("sample-" + *name, *name));
    if (auto length = r.param("length"); length && isPlainName(*length))
      reply.body.resize(
          size_t(std::min<int64_t>(std::max<int64_t>(integerOf(*length), 0), int64_t(1) << 24)),
          '\0');
  }
  reply.headers.emplace_back("ETag", "W/" + tag);
  // A delayed reply holds a thread of the server's few: a bound keeps a handful of such
  // requests from stalling everyone else for long.
  reply.delay = std::chrono::milliseconds(
      std::clamp<int64_t>(integerOf(r.paramOr("delay", "0")), 0, kMaxSampleDelay.count()));
  return reply;
}

// /avatar/<user id>.png
std::optional<ServerReply> ContentService::avatar(const std::vector<std::string>& parts,
                                                  Later& later) const {
  if (parts.size() != 2) return std::nullopt;
  auto id = nameBefore(parts[1], ".png");
  const Json* u = id && isPlainName(*id) ? data_.user(integerOf(*id)) : nullptr;
  if (!u) return notFound();
  later = [this, id = integerOf(*id), name = u->value("screen_name", u->value("name", ""))] {
    return cachedImage(pictures_.accountAvatarPNG(id, name), "image/png");
  };
  return ServerReply();
}

ServerReply ContentService::page(std::string_view name,
                                 const std::map<std::string, std::string>& values) const {
  auto html = pages_.fill(name, values);
  return html ? textReply(200, "text/html; charset=utf-8", *html) : notFound();
}

// The stylesheet, the demo site's own files and its pages of fixed addresses.
std::optional<ServerReply> ContentService::siteFile(const RecordedRequest& r,
                                                    const std::string& path) const {
  if (path == "/css/readability.css") {
    std::string since = r.header("If-Modified-Since");
    int64_t lastModified = parseHTTPDate(kStylesheetDate);
    ServerReply reply;
    if (int64_t t = since.empty() ? -1 : parseHTTPDate(since); t >= 0 && t >= lastModified)
      reply = textReply(304, "", "");
    else
      reply = textReply(200, "text/css; charset=utf-8", data_.stylesheet());
    reply.headers.emplace_back("Last-Modified", kStylesheetDate);
    return reply;
  }
  // The demo site's style sheet, and the app's icon for its about page (the bundle's own).
  if (path == "/pages/site.css") {
    auto css = pages_.file("site.css");
    return css ? textReply(200, "text/css; charset=utf-8", *css) : notFound();
  }
  if (path == "/pages/app-icon.png") {
    auto icon = pages_.file("app-icon.png");
    return icon ? textReply(200, "image/png", *icon) : notFound();
  }
  // The about screen's page for the app's version ("?v=i_<version>") and the terms it links to.
  if (path == "/about/about.html") {
    std::string version = r.paramOr("v");
    if (version.starts_with("i_")) version = version.substr(2);
    return page("about.html", {{"version", htmlEscape(version.empty() ? "-" : version)}});
  }
  if (path == "/about/terms.html") return page("terms.html", {});
  // The trade fair's visitor registration: its form, and the page its sending answers with.
  if (path == "/expo/register.html") return page("register.html", {});
  if (path == "/expo/registered.html") {
    std::string name = r.paramOr("name");
    std::string phone = r.paramOr("phone");
    return page("registered.html", {{"name", htmlEscape(name.empty() ? "观众" : name)},
                                    {"phone", htmlEscape(phone.empty() ? "未留手机" : phone)}});
  }
  if (path == "/news/search.html") return searchPage(r.paramOr("q"));
  return std::nullopt;
}

// /news/search.html?q=: the site's articles whose title or text holds the words.
ServerReply ContentService::searchPage(const std::string& query) const {
  std::string results;
  int count = 0;
  for (const DemoArticle& a : data_.articles()) {
    bool hit = !query.empty() && a.title.find(query) != std::string::npos;
    for (const auto& p : a.paragraphs)
      hit = hit || (!query.empty() && p.find(query) != std::string::npos);
    if (!hit) continue;
    ++count;
    results += "<li><a href=\"" + std::string(kBase) + "/news/" + a.code + ".html\">" +
               htmlEscape(a.title) + "</a></li>\n";
  }
  return page(
      "search.html",
      {{"query", htmlEscape(query)}, {"count", std::to_string(count)}, {"results", results}});
}

// /company/<id>.html: an exhibitor's page at the trade fair, with a form to leave it a message
// (/company/<id>/message.html).
std::optional<ServerReply> ContentService::companyPage(
    const RecordedRequest& r, const std::vector<std::string>& parts) const {
  bool message = parts.size() == 3 && parts[2] == "message.html";
  auto idText = message             ? std::optional<std::string>(parts[1])
                : parts.size() == 2 ? nameBefore(parts[1], ".html")
                                    : std::nullopt;
  if (!idText) return std::nullopt;
  int64_t id = integerOf(*idText);
  const Json* found = nullptr;
  std::string others;
  for (auto& c : member(data_.catalogue(), "companies")) {
    int64_t cid = c.value("c_id", int64_t{0});
    if (cid == id && id != 0) {
      found = &c;
    } else if (cid != 0) {
      others += "<li><a href=\"" + std::string(kBase) + "/company/" + std::to_string(cid) +
                ".html\">" + htmlEscape(c.value("c_company_name", "")) + "</a></li>\n";
    }
  }
  if (!found) return notFound();
  std::string name = htmlEscape(found->value("c_company_name", ""));
  if (message)
    return page("message.html", {{"name", name},
                                 {"id", std::to_string(id)},
                                 {"contact", htmlEscape(r.paramOr("contact", "未留"))}});
  return page("company.html", {{"name", name},
                               {"id", std::to_string(id)},
                               {"logo", htmlEscape(found->value("c_company_logo", ""))},
                               {"booth", htmlEscape(found->value("c_expo_no", ""))},
                               {"brand", htmlEscape(found->value("c_company_brand", ""))},
                               {"products", htmlEscape(found->value("c_category_product", ""))},
                               {"others", others}});
}

// /news/<code>.html: the article's original web page.
std::optional<ServerReply> ContentService::articlePage(
    const std::vector<std::string>& parts) const {
  if (parts.size() != 2) return std::nullopt;
  const DemoArticle* a = data_.article(articleCodeOf(parts[1]));
  if (!a || parts[1].size() < 6 || !parts[1].ends_with(".html")) return notFound();
  std::string paragraphs, related, picture;
  for (auto& p : a->paragraphs) paragraphs += "<p>" + htmlEscape(p) + "</p>\n";
  if (!a->picture.empty())
    picture = "<div class=\"figure\"><img id=\"picture\" src=\"" + std::string(kBase) +
              "/pic/large/" + a->picture + ".jpg\" /></div>";
  int shown = 0;
  for (const DemoArticle& other : data_.articles()) {
    if (other.code == a->code || shown == 3) continue;
    ++shown;
    related += "<li><a href=\"" + std::string(kBase) + "/news/" + other.code + ".html\">" +
               htmlEscape(other.title) + "</a></li>\n";
  }
  return page("news.html", {{"title", htmlEscape(a->title)},
                            {"site", htmlEscape(a->site)},
                            {"time", formatDemoTime(a->time).substr(0, 16)},
                            {"author", a->author.empty() ? "" : " 作者：" + htmlEscape(a->author)},
                            {"picture", picture},
                            {"paragraphs", paragraphs},
                            {"related", related}});
}

// /video/<name>.html: the page of a video status's clip; /video/<name>.gif: the clip itself, six
// seconds of frames drawn here.
std::optional<ServerReply> ContentService::videoPage(const std::vector<std::string>& parts,
                                                     Later& later) const {
  if (parts.size() != 2) return std::nullopt;
  auto clip = nameBefore(parts[1], ".gif"), html = nameBefore(parts[1], ".html");
  if (!clip && !html) return notFound();
  const std::string& name = clip ? *clip : *html;
  const DemoStatus* status = isPlainName(name) ? videoStatus(name) : nullptr;
  if (!status) return notFound();
  if (clip) {
    later = [this, name] {
      return cachedImage(pictures_.videoClipGIF("video-" + name, 320, 180), "image/gif");
    };
    return ServerReply();
  }
  std::string title = status->text.substr(0, status->text.find(" 观看："));
  const Json* author = data_.user(status->userId);
  return page("video.html", {{"title", htmlEscape(title)},
                             {"name", name},
                             {"author", author ? htmlEscape(author->value("screen_name", "")) : ""},
                             {"time", formatDemoTime(status->time).substr(0, 16)}});
}

}  // namespace zept::server
