// A stand-in sink for tests: keeps every report of the views and screens that are still
// stand-ins in order, and reads them back by source.  install() also installs the app's
// feedback views as ShownFeedback does.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/ShownFeedback.h"
#include "ui/framework/StandInSink.h"

class StandInRecorder : public ShownFeedback, public StandInSink {
 public:
  struct Report {
    std::string source;
    std::string event;
    Value detail;
  };

  static std::shared_ptr<StandInRecorder> install() {
    auto recorder = std::make_shared<StandInRecorder>();
    recorder->setUp();
    setStandInSink(recorder);
    return recorder;
  }

  void standInEvent(std::string_view source, std::string_view event, const Value& detail) override {
    std::lock_guard<std::mutex> guard(lock_);
    reports_.push_back({std::string(source), std::string(event), detail});
  }

  // The reports of one source as "event" or "event:detail", oldest first.
  std::vector<std::string> events(std::string_view source) const {
    std::vector<std::string> out;
    for (const Report& r : reports(source))
      out.push_back(r.detail.isNil() ? r.event : r.event + ":" + r.detail.description());
    return out;
  }
  // The details of one source's reports of one kind, oldest first.
  std::vector<std::string> details(std::string_view source, std::string_view event) const {
    std::vector<std::string> out;
    for (const Report& r : reports(source))
      if (r.event == event) out.push_back(r.detail.description());
    return out;
  }
  size_t count(std::string_view source, std::string_view event) const {
    return details(source, event).size();
  }

  // Forgets the reports and the sounds heard.
  void clear() override {
    ShownFeedback::clear();
    std::lock_guard<std::mutex> guard(lock_);
    reports_.clear();
  }
  void clear(std::string_view source) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(reports_, [&](const Report& r) { return r.source == source; });
  }

 private:
  std::vector<Report> reports(std::string_view source) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Report> out;
    for (const Report& r : reports_)
      if (r.source == source) out.push_back(r);
    return out;
  }

  mutable std::mutex lock_;
  std::vector<Report> reports_;
};
