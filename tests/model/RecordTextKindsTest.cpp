// A record's text is held in one of four ways: borrowed from the reply's memory the record lies
// in, counted on the heap block of a record's own texts, a counted text of its own, or empty.
// Whatever is done with it, what comes out keeps its bytes after the record, the reply and the
// reading of other replies into the same memory (a memory checker sees a count lost or kept).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "model/RecordText.h"
#include "model/ZizaJsonStatusParser.h"

namespace {

const std::string kKindsText = "风电新增并网容量，";
const std::string kKindsSource = "行业资讯客户端";

std::string kindsReply(const std::string& text, const std::string& source) {
  return R"({"id":1,"text":")" + text + R"(","source":")" + source + R"("})";
}

// A status whose text and source are held the way `kind` says.
StatusPtr statusHolding(const std::string& kind) {
  const std::string reply = kindsReply("风电新增并网容量%ef%bc%8c", kKindsSource);
  if (kind == "borrowed") {
    auto page = ZizaJsonStatusParser::parseDicToStatusesInfo(R"({"statuses":[)" + reply + "]}");
    return page && page->statuses && page->statuses->size() == 1 ? page->statuses->front()
                                                                 : nullptr;
  }
  const Value parsed = objectFromJSONString(reply);
  if (!parsed.isDictionary()) return nullptr;
  StatusPtr status = ZizaJsonStatusParser::dicToStatus(*parsed.dictionary()->mutableCopy());
  if (!status) return nullptr;
  if (kind == "counted") {
    status->text = RecordText(kKindsText);
    status->source = RecordText(kKindsSource);
  } else if (kind == "empty") {
    status->text.clear();
    status->source.clear();
  }  // else "block": the texts the record made on the heap
  return status;
}

// The memory of replies let go serves the next ones read on this thread: these, of the same
// shape, write over the same bytes.
void readOtherReplies() {
  const std::string other = kindsReply(std::string(24, 'x') + "%ef%bc%8c", std::string(21, 'y'));
  for (int i = 0; i < 4; ++i) {
    auto page = ZizaJsonStatusParser::parseDicToStatusesInfo(R"({"statuses":[)" + other + "]}");
    ASSERT_TRUE(page && page->statuses && page->statuses->size() == 1);
  }
}

TEST(RecordTextKinds, WhatIsTakenFromATextOfAnyKindKeepsItsBytes) {
  const std::string part = kKindsText.substr(3);
  struct Taking {
    const char* name;
    std::function<RecordText(Status&)> take;
    std::string kept;  // when the record's text is not empty
    // The record's text afterwards, when the taking says (not after a move).
    std::optional<std::string> left;
    bool takesPart = false;  // needs bytes to take a part of
  };
  const Taking takings[] = {
      {"copy", [](Status& s) { return RecordText(s.text); }, kKindsText, kKindsText},
      {"move", [](Status& s) { return RecordText(std::move(s.text)); }, kKindsText, {}},
      {"copy assignment",
       [](Status& s) {
         RecordText kept("earlier");
         kept = s.text;
         return kept;
       },
       kKindsText, kKindsText},
      {"move assignment",
       [](Status& s) {
         RecordText kept("earlier");
         kept = std::move(s.text);
         return kept;
       },
       kKindsText,
       {}},
      {"swap",
       [](Status& s) {
         RecordText kept("earlier");
         std::swap(kept, s.text);
         return kept;
       },
       kKindsText, "earlier"},
      {"another field's text assigned",
       [](Status& s) {
         s.text = s.source;
         return s.text;
       },
       kKindsSource, kKindsSource},
      {"part", [](Status& s) { return s.text.substr(3); }, part, kKindsText, true},
      {"part of a moved text",
       [](Status& s) { return std::move(s.text).substr(3); },
       part,
       {},
       true},
      {"part set in another field",
       [](Status& s) {
         s.source.setPart(s.text, s.text.view().substr(3));
         return s.source;
       },
       part, kKindsText, true},
      {"part set in its own field",
       [](Status& s) {
         s.text.setPart(s.text, s.text.view().substr(3));
         return s.text;
       },
       part, part, true},
  };
  for (const std::string kind : {"borrowed", "block", "counted", "empty"}) {
    const bool empty = kind == "empty";
    for (const Taking& taking : takings) {
      if (empty && taking.takesPart) continue;
      SCOPED_TRACE(kind + ", " + taking.name);
      StatusPtr status = statusHolding(kind);
      ASSERT_TRUE(status);
      ASSERT_EQ(status->text, empty ? "" : kKindsText);
      RecordText kept = taking.take(*status);
      if (taking.left) {
        EXPECT_EQ(status->text, empty && *taking.left != "earlier" ? "" : *taking.left);
      }
      status.reset();
      readOtherReplies();
      const std::string expected = empty ? "" : taking.kept;
      EXPECT_EQ(kept, expected);
      const RecordText copy = kept;
      kept.clear();
      readOtherReplies();
      EXPECT_EQ(copy, expected);
    }
  }
}

}  // namespace
