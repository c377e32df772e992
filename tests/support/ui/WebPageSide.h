// The page side of web views, played by a test through the hooks the platform lets tests
// install (the app installs none of them):
//
//   WebScriptLog scripts;                      // from here on every script run is kept
//   scripts.answer("getElementById('video')", "12,340,300,225");  // what the page cannot say
//   EXPECT_EQ(scripts.of(*web).back(), "...");
//
//   HeldPageLoads pages;                       // every page load waits for the test
//   EXPECT_EQ(pages.latest()->URL()->absoluteString(), "...");
//   pages.finish("<p>页面</p>");                // or pages.fail(error)
//
// Each takes its hook away when it goes.  Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UIKit/UIWebView.h"

class WebScriptLog {
 public:
  WebScriptLog() {
    UIWebView::setScriptHook([this](UIWebView& view, std::string_view script, std::string answer) {
      runs_.push_back({&view, std::string(script)});
      if (!answer.empty()) return answer;
      for (const auto& [needle, given] : answers_)
        if (script.find(needle) != std::string_view::npos) return given;
      return answer;
    });
  }
  ~WebScriptLog() { UIWebView::setScriptHook({}); }
  WebScriptLog(const WebScriptLog&) = delete;
  WebScriptLog& operator=(const WebScriptLog&) = delete;

  // Scripts that hold the text and that the page answers with nothing get this answer.
  void answer(std::string needle, std::string given) { answers_[std::move(needle)] = given; }
  // The scripts run in the view, oldest first.
  std::vector<std::string> of(const UIWebView& view) const {
    std::vector<std::string> out;
    for (const auto& run : runs_)
      if (run.view == &view) out.push_back(run.script);
    return out;
  }

 private:
  struct Run {
    const UIWebView* view;
    std::string script;
  };
  std::vector<Run> runs_;
  std::map<std::string, std::string> answers_;
};

class HeldPageLoads {
 public:
  HeldPageLoads() {
    UIWebView::setPageLoader([this](const std::shared_ptr<NSURLRequest>& request,
                                    UIWebView::Completion done) -> UIWebView::Cancel {
      auto held = std::make_shared<Held>(Held{request, std::move(done)});
      held_.push_back(held);
      return [held] { held->done = nullptr; };
    });
  }
  ~HeldPageLoads() { UIWebView::setPageLoader({}); }
  HeldPageLoads(const HeldPageLoads&) = delete;
  HeldPageLoads& operator=(const HeldPageLoads&) = delete;

  // The request of the latest load, answered or not; null before any.
  std::shared_ptr<NSURLRequest> latest() const {
    return held_.empty() ? nullptr : held_.back()->request;
  }
  // The latest load still waiting answers with the page (status 200) or fails with the error;
  // false when none waits.
  bool finish(std::string html = {}) {
    UIWebView::Response response;
    response.statusCode = 200;
    response.body = std::move(html);
    return answer(std::move(response));
  }
  bool fail(NSErrorPtr error) {
    UIWebView::Response response;
    response.error = std::move(error);
    return answer(std::move(response));
  }

 private:
  struct Held {
    std::shared_ptr<NSURLRequest> request;
    UIWebView::Completion done;
  };
  bool answer(UIWebView::Response response) {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
      auto held = *it;
      if (!held->done) continue;
      response.URL = held->request->URL();
      auto done = std::move(held->done);
      held->done = nullptr;
      done(std::move(response));
      return true;
    }
    return false;
  }
  std::vector<std::shared_ptr<Held>> held_;
};
