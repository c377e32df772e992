// The news statuses of the reading screens' tests: items of the "行业观察" account, as a channel's
// list holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Foundation/Value.h"
#include "model/Status.h"
#include "model/User.h"

namespace readingtest {

// Status `id`; its text "第<id>条：…" unless one is given.
inline StatusPtr newsStatus(int64_t id, std::string text = {}) {
  auto s = std::make_shared<Status>();
  s->statusId = id;
  s->text = text.empty()
                ? "第" + std::to_string(id) + "条：行业新闻的正文，说明这条消息的来龙去脉。"
                : std::move(text);
  s->user = std::make_shared<User>();
  s->user->screenName = "行业观察";
  return s;
}

// Statuses 1 to n, each with these counts of reposts and comments.
inline ValueArray newsStatuses(int n, int reposts = 0, int comments = 0) {
  ValueArray items = makeArray();
  for (int i = 1; i <= n; ++i) {
    auto s = newsStatus(i);
    s->retweetsCount = reposts;
    s->commentsCount = comments;
    items->addObject(Value(std::static_pointer_cast<NSObject>(s)));
  }
  return items;
}

}  // namespace readingtest
