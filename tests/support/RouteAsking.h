// Both servers over a world of readers' posts (PostedWorld.h), one demo world as zept-server
// --platform serves them, and every route of their route tables asked with the largest input its
// bounds allow: what the route-table test and its benchmark share.  A client of the content
// server is registered and bound to the posts' author, who holds a token of the platform, so
// that writes are asked as that reader writes them.
//
// Thread rule: one thread asks at a time.
#pragma once

#include <httplib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/ContentServer.h"
#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "server/RouteTable.h"
#include "support/PostedWorld.h"

namespace testsupport {

// One way of asking a route: with all its inputs, or, for a list read by a cursor or by a page
// number, with the cursors alone or the page number alone.
struct AskedRoute {
  enum class Variant { All, Cursors, Page };
  bool platform = false;
  zept::server::RouteEntry entry;
  Variant variant = Variant::All;

  std::string what() const {
    return std::string(platform ? "platform " : "content ") + entry.method + " " + entry.path +
           (variant == Variant::Cursors ? " (cursors)"
            : variant == Variant::Page  ? " (page)"
                                        : "");
  }
};

struct Answer {
  int status = 0;
  std::string body;
};

class RouteWorld {
 public:
  using Json = nlohmann::json;
  using Kind = zept::server::RouteInput::Kind;

  RouteWorld(int posts, const std::string& name)
      : home_(std::filesystem::temp_directory_path() /
              ("zept-routes-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(home_);
    posted = writePostedWorld(home_ / "content", posts);
    zept::server::ContentServer::Options options;
    options.homeDir = home_ / "content";
    content_ = std::make_unique<zept::server::ContentServer>(options);
    content_->start();
    zept::server::PlatformServer::Options platformOptions;
    platform_ = std::make_unique<zept::server::PlatformServer>(platformOptions);
    platform_->shareWorldWith(*content_);
    platform_->start();
    contentClient_ = std::make_unique<httplib::Client>("127.0.0.1", content_->port());
    platformClient_ = std::make_unique<httplib::Client>("127.0.0.1", platform_->port());
    for (httplib::Client* c : {contentClient_.get(), platformClient_.get()}) {
      c->set_keep_alive(true);
      // A form's body goes out beside its head, not a delayed acknowledgement after it.
      c->set_tcp_nodelay(true);
      c->set_read_timeout(120);
    }
    token_ = platform_->issueToken(kWorldPoster);
    knowTheWorld();
    auto registered = contentClient_->Post("/Accounts/Register.aspx?std=2.0",
                                           "imsi=9&mfg=QX001&model=iPhone4&vid=V-1",
                                           "application/x-www-form-urlencoded");
    if (!registered) throw std::runtime_error("the content server did not answer a registration");
    key_ = Json::parse(registered->body).value("ResultObj", "");
    auto bound = contentClient_->Post(("/Accounts/Bind.aspx?std=2.0&keys=" + key_).c_str(),
                                      "uid=" + std::to_string(kWorldPoster) + "&token=" + token_,
                                      "application/x-www-form-urlencoded");
    if (!bound || bound->body.find("\"ResultBoolean\":true") == std::string::npos)
      throw std::runtime_error("the world's client could not bind its reader");
  }
  ~RouteWorld() {
    platformClient_.reset();
    contentClient_.reset();
    platform_.reset();
    content_.reset();
    std::filesystem::remove_all(home_);
  }
  RouteWorld(const RouteWorld&) = delete;
  RouteWorld& operator=(const RouteWorld&) = delete;

  zept::server::ContentServer& content() { return *content_; }
  // A JSON reply of the content server (a read with the app's fallback key) or of the platform
  // (with the token of the posts' author); null when it does not read.
  Json contentJSON(const std::string& pathAndQuery) {
    auto r = contentClient_->Get((pathAndQuery +
                                  (pathAndQuery.find('?') == std::string::npos ? "?" : "&") +
                                  "std=2.0&keys=K37QWP2M9XD4HB8N5")
                                     .c_str());
    return r ? Json::parse(r->body, nullptr, false) : Json();
  }
  Json platformJSON(const std::string& pathAndQuery, int* status = nullptr) {
    auto r = platformClient_->Get((pathAndQuery +
                                   (pathAndQuery.find('?') == std::string::npos ? "?" : "&") +
                                   "access_token=" + token_)
                                      .c_str());
    if (status) *status = r ? r->status : 0;
    return r ? Json::parse(r->body, nullptr, false) : Json();
  }
  zept::server::PlatformServer& platform() { return *platform_; }

  // Every route of both tables, the reads before the writes (a write may take away what a read
  // reads), a list read both by its cursors and by its page number.
  std::vector<AskedRoute> everyRoute() const {
    std::vector<AskedRoute> reads, writes;
    for (bool platform : {false, true}) {
      for (zept::server::RouteEntry& entry :
           platform ? platform_->routeTable() : content_->routeTable()) {
        bool cursors = false, page = false;
        for (const auto& input : entry.inputs) {
          cursors = cursors || input.kind == Kind::Cursor || input.kind == Kind::Below;
          page = page || input.kind == Kind::Page;
        }
        auto& into = entry.method == "POST" ? writes : reads;
        if (cursors && page) {
          into.push_back({platform, entry, AskedRoute::Variant::Cursors});
          into.push_back({platform, entry, AskedRoute::Variant::Page});
        } else {
          into.push_back({platform, std::move(entry), AskedRoute::Variant::All});
        }
      }
    }
    reads.insert(reads.end(), writes.begin(), writes.end());
    return reads;
  }

  // The route asked with the largest of each of its inputs: the content server's with a form
  // (it takes every route's inputs from either), the platform's by its method.
  Answer ask(const AskedRoute& asked) {
    std::string inputs;
    for (const auto& input : asked.entry.inputs) {
      if ((asked.variant == AskedRoute::Variant::Cursors && input.kind == Kind::Page) ||
          (asked.variant == AskedRoute::Variant::Page &&
           (input.kind == Kind::Cursor || input.kind == Kind::Below)))
        continue;
      inputs += (inputs.empty() ? "" : "&") + input.name + "=" + escaped(valueOf(input));
    }
    const std::string path = pathOf(asked.entry.path);
    auto send = [&]() {
      if (!asked.platform)
        return contentClient_->Post((path + "?std=2.0&keys=" + key_).c_str(), inputs,
                                    "application/x-www-form-urlencoded");
      if (asked.entry.method == "POST")
        return platformClient_->Post((path + "?access_token=" + token_).c_str(), inputs,
                                     "application/x-www-form-urlencoded");
      return platformClient_->Get(
          (path + "?access_token=" + token_ + (inputs.empty() ? "" : "&" + inputs)).c_str());
    };
    httplib::Result result = send();
    if (!result) return {};
    return {result->status, result->body};
  }

  // The largest of an input its bounds allow, from what the world holds.
  std::string valueOf(const zept::server::RouteInput& input) const {
    switch (input.kind) {
      case Kind::ChannelIds: {
        std::string ids;
        for (int64_t i = 0; i < input.largest; ++i)
          ids += (i ? "," : "") + channelIds_[size_t(i) % channelIds_.size()];
        return ids;
      }
      case Kind::StatusIds: {
        std::string ids;
        for (int64_t i = 0; i < input.largest; ++i)
          ids += (i ? "," : "") + std::to_string(platformId(posted.lastPost - i));
        return ids;
      }
      case Kind::Channel:
        return wall_;
      case Kind::Cursor:
        return "0";
      case Kind::Below:
        return "9223372036854775807";
      case Kind::Page:
      case Kind::Count:
        return std::to_string(input.largest);
      case Kind::Status:
        return std::to_string(platformId(posted.firstPost));
      case Kind::Account:
        return std::to_string(kWorldPoster);
      case Kind::Area:
        return "2";
      case Kind::Topic:
        return topic_;
      case Kind::Seminar:
        return std::to_string(kWorldSeminar);
      case Kind::Text:
        return std::string(size_t(input.largest), 'x');
    }
    return {};
  }

  PostedWorld posted;

 private:
  static std::string escaped(const std::string& value) {
    std::string out;
    for (unsigned char c : value) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
        out += char(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  }

  int64_t platformId(int64_t eid) const {
    const zept::server::DemoStatus* s = content_->data().statusByEid(eid);
    return s ? s->id : eid;
  }

  // A path with its placeholders filled in by names the data holds.
  std::string pathOf(std::string path) const {
    const std::pair<const char*, std::string> names[] = {
        {"{picture}", picture_},
        {"{account}", std::to_string(kWorldPoster)},
        {"{status}", std::to_string(platformId(posted.firstPost))},
        {"{video}", video_},
        {"{company}", "1"},
        {"{article}", article_}};
    for (const auto& [placeholder, name] : names) {
      for (size_t at; (at = path.find(placeholder)) != std::string::npos;)
        path.replace(at, std::string_view(placeholder).size(), name);
    }
    return path;
  }

  // Read between requests, before any is asked.
  void knowTheWorld() {
    const zept::server::DemoData& data = content_->data();
    for (const auto& channel : data.channels()) {
      if (channel.templateName == "FansStatusWall") wall_ = std::to_string(channel.id);
      channelIds_.push_back(std::to_string(channel.id));
      channelIds_.insert(channelIds_.end(), channel.subIds.begin(), channel.subIds.end());
    }
    // The wall first: the list the posts make long.
    channelIds_.insert(channelIds_.begin(), wall_);
    if (!data.topics().empty()) topic_ = data.topics().front().at("Id").dump();
    if (!data.articles().empty()) article_ = data.articles().front().code;
    for (const zept::server::DemoStatus* s : data.everyStatus()) {
      if (picture_.empty() && !s->picture.empty()) picture_ = s->picture;
      const size_t at = s->text.find("/video/");
      if (video_.empty() && at != std::string::npos)
        video_ = s->text.substr(at + 7, s->text.find(".html", at) - at - 7);
    }
    if (wall_.empty() || picture_.empty() || video_.empty())
      throw std::runtime_error("the demo data lacks a status wall, a picture or a video");
  }

  std::filesystem::path home_;
  std::unique_ptr<zept::server::ContentServer> content_;
  std::unique_ptr<zept::server::PlatformServer> platform_;
  std::unique_ptr<httplib::Client> contentClient_, platformClient_;
  std::string key_, token_;
  std::string wall_, topic_, article_, picture_, video_;
  std::vector<std::string> channelIds_;
};

}  // namespace testsupport
