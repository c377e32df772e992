/*
 * Supplies the user-agent style sheet that every page is parsed against, as a view over one
 * constant raw string literal with static storage, so no copy is made and the text lives as long
 * as the program. WebPage.cpp parses this text once into its shared master context. Form controls
 * are sized here but hidden, so they keep their room in the layout while drawing nothing.
 */
#include "WebCore/WebMasterStyleSheet.h"

namespace webcore {

// Each call returns a view of the same text. Cascade order decides the control sizes: a plain
// input gets 160×30. The more specific input[type=submit], input[type=button] and
// input[type=reset] rule wins over it and sizes those to their content plus 6px 14px of padding.
std::string_view masterStyleSheet() {
  // Form controls take their room here and draw nothing: the web view's platform controls
  // stand over their boxes.
  static constexpr std::string_view kSheet = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, article, aside, footer, header,
hgroup, nav, section, main, figure, figcaption, details, summary, legend {
  display: block;
}
head, script, style, link, meta, title, base, template, noscript, [hidden],
input[type=hidden] {
  display: none;
}
html { color: black; }
body { margin: 8px; line-height: 1.4; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; vertical-align: inherit; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold; }
h4 { margin: 1.12em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: 0.75em; margin: 1.67em 0; font-weight: bold; }
p, blockquote, ul, fieldset, form, ol, dl, dir, menu, figure { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
ol, ul, dir, menu, dd { margin-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
ul ul, ol ul { list-style-type: circle; }
b, strong, dt { font-weight: bold; }
i, cite, em, var, address, dfn { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
big { font-size: 1.17em; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
hr { border: 1px inset #c0c0c0; margin: 0.5em 0; height: 0; }
center { text-align: center; }
a:link, a[href] { color: #0645ad; text-decoration: underline; }
img { border: 0; display: inline-block; }
video { display: inline-block; width: 300px; height: 150px; }
video > * { display: none; }
br { display: block; }
input, textarea, button, select {
  display: inline-block;
  visibility: hidden;
  vertical-align: middle;
  font-size: 14px;
  line-height: 18px;
}
input { width: 160px; height: 30px; }
input[type=submit], input[type=button], input[type=reset], button {
  width: auto;
  height: auto;
  padding: 6px 14px;
}
textarea { width: 200px; height: 72px; }
)css";
  // A string_view does not promise a terminating null, so callers that need a C string copy the
  // view first, as masterContext does.
  return kSheet;
}

}  // namespace webcore
