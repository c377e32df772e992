// What the topic and friend pickers hand back to the screen that opened them.
// Main thread only.
#pragma once

#include <string>

// The topic picker's delegate: selectTopic receives the chosen topic as "#name# ".
class SelectDelegate {
 public:
  virtual ~SelectDelegate() = default;
  virtual void selectTopic(const std::string& text) = 0;
};

// The friend picker's delegate: selectTopic receives the checked names as " @a @b " (a single
// space when nobody was checked).  getCurWeiboType is never asked by the picker.
class SelectFriendDelegate {
 public:
  virtual ~SelectFriendDelegate() = default;
  virtual void selectTopic(const std::string&) {}
  virtual int getCurWeiboType() { return 0; }
};
