// The text a view shows, as a reader finds a view by it: a label's text, a text field's text (its
// placeholder while empty), a text view's text, a button's current title.  Main thread.
#pragma once

#include <string>

class UIView;

// False, `text` untouched, for a view that shows no text of its own (a button without a title).
bool shownText(const UIView& view, std::string& text);
