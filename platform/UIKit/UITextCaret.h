// The insertion point that text fields and text views draw while they are edited: a bar two
// points wide in the platform's insertion-point blue, one line of the font high, standing at the
// pen position before the character at the insertion point.  It is drawn steadily (it does not
// blink), so a picture of an edited field is the same whenever it is taken.
#pragma once

#include <memory>
#include <string_view>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/NSString+UIKit.h"

class UIFont;

inline constexpr CGFloat kUITextCaretWidth = 2;

// Where the insertion point before the character at `index` (UTF-16 units, kept within the
// text) stands in the text as drawInRect(text, rect, font, mode, alignment) draws it: on the
// line that holds the index (a line that wraps there: the next one; past a line break at the
// text's end: a line of its own below the last), at the pen position there, moved by the
// line's alignment within the rectangle's width.
CGRect UITextCaretRect(std::string_view text, size_t index, CGRect rect,
                       const std::shared_ptr<UIFont>& font, UILineBreakMode mode,
                       UITextAlignment alignment);
// The line of a laid-out text that the insertion point before `index` (UTF-16 units, kept
// within the text) stands on, as UITextCaretRect places it: lines.size() past a line break that
// ends the text.
size_t UITextCaretRow(const TextLayout& layout, size_t index);
// The x of the pen before the character at `index` (UTF-16 units, kept within the text) in one
// unwrapped line of the text.
CGFloat UITextCaretOffset(std::string_view line, size_t index, const std::shared_ptr<UIFont>& font);
// Fills the insertion point's bar into the current context (its state is kept).
void UITextCaretDraw(CGRect caret);
