// The words a web screen shows in its page's place when the page could not be opened: a label
// of the page's frame laid over it, the page hidden and its editing ended (a form left under the
// words would be read through them and typed into for nothing), until the next load starts.
// Each screen names its words and the label's tag.  Main thread.
#pragma once

#include <memory>
#include <string_view>

class UIView;

// Hides the page and lays the words, tagged, over it in the container that holds it; nothing
// more when the container shows them already.
void showLoadFailedMessage(const std::shared_ptr<UIView>& container,
                           const std::shared_ptr<UIView>& page, long tag, std::string_view text);
// The next load starts: the words go and the page shows again.
void hideLoadFailedMessage(UIView& container, UIView& page, long tag);
