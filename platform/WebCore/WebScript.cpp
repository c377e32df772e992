/*
 * Runs one page script in a fresh ScriptHeap and hands back its last value as text. The DOM the
 * script sees is built by installPage: a `document` object on the global object and one element
 * prototype kept in the heap stash, which also holds a raw pointer to the WebScriptHost. Each
 * element a script receives is a plain object carrying the host's element number under
 * kElementKey, with that shared prototype. Every getter, setter and method finds the host through
 * the stash and the element through `this`, so installPage must run before the script.
 */
#include "WebCore/WebScript.h"

#include <chrono>
#include <cmath>
#include <string>

#include "JavaScript/ScriptHeap.h"

namespace {

// The limits handed to the heap: 1000 ms of running time and 64u << 20 = 67,108,864 bytes of
// memory.
constexpr std::chrono::milliseconds kScriptTime{1000};
constexpr size_t kScriptMemory = 64u << 20;

// ---- the bridge from the script's objects to the host

constexpr const char* kHostKey =
    "\xFF"
    "host";
constexpr const char* kElementKey =
    "\xFF"
    "element";
constexpr const char* kPrototypeKey =
    "\xFF"
    "elementPrototype";

// Reads back the pointer installPage stored in the heap stash and pops both the stash and the
// pointer, leaving the stack as it was.
WebScriptHost& hostOf(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kHostKey);
  auto* host = static_cast<WebScriptHost*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return *host;
}

// The element `this` stands for; throws for any other `this`.
WebPage::Element thisElement(duk_context* ctx) {
  duk_push_this(ctx);
  // duk_get_prop_string pushes a value even when the property is missing, so on success there are
  // two values to pop below. A missing key, or a `this` that is not an object, throws and does not
  // return.
  if (!duk_is_object(ctx, -1) || !duk_get_prop_string(ctx, -1, kElementKey))
    (void)duk_type_error(ctx, "not an element");
  auto element = static_cast<WebPage::Element>(duk_get_number(ctx, -1));
  duk_pop_2(ctx);
  return element;
}

// Elements cross into the script as fresh objects each time, so two lookups of one element give
// two distinct objects. The stack runs [obj, number], then [obj, stash, prototype], and
// duk_set_prototype pops the prototype. After the final pop, only the new object is left on top.
void pushElement(duk_context* ctx, WebPage::Element element) {
  if (element == WebPage::kNoElement) {
    duk_push_null(ctx);
    return;
  }
  duk_push_object(ctx);
  duk_push_number(ctx, double(element));
  duk_put_prop_string(ctx, -2, kElementKey);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kPrototypeKey);
  duk_set_prototype(ctx, -3);
  duk_pop(ctx);
}

// A coercion that fails yields no text, which becomes an empty string here. A missing argument is
// read as whatever the coercion makes of it.
std::string argument(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(ctx, index, &length);
  return std::string(text ? text : "", length);
}

duk_ret_t getElementById(duk_context* ctx) {
  pushElement(ctx, hostOf(ctx).elementById(argument(ctx, 0)));
  return 1;
}

duk_ret_t documentTitle(duk_context* ctx) {
  std::string title = hostOf(ctx).title();
  duk_push_lstring(ctx, title.data(), title.size());
  return 1;
}

duk_ret_t getAttribute(duk_context* ctx) {
  auto value = hostOf(ctx).attribute(thisElement(ctx), argument(ctx, 0));
  if (value)
    duk_push_lstring(ctx, value->data(), value->size());
  else
    duk_push_null(ctx);
  return 1;
}

duk_ret_t setAttribute(duk_context* ctx) {
  hostOf(ctx).setAttribute(thisElement(ctx), argument(ctx, 0), argument(ctx, 1));
  return 0;
}

duk_ret_t blur(duk_context* ctx) {
  hostOf(ctx).blur(thisElement(ctx));
  return 0;
}

duk_ret_t focus(duk_context* ctx) {
  hostOf(ctx).focus(thisElement(ctx));
  return 0;
}

duk_ret_t getValue(duk_context* ctx) {
  std::string value = hostOf(ctx).value(thisElement(ctx));
  duk_push_lstring(ctx, value.data(), value.size());
  return 1;
}

duk_ret_t setValue(duk_context* ctx) {
  hostOf(ctx).setValue(thisElement(ctx), argument(ctx, 0));
  return 0;
}

// A missing id reads as "", whereas getAttribute("id") answers null.
duk_ret_t getId(duk_context* ctx) {
  std::string id = hostOf(ctx).attribute(thisElement(ctx), "id").value_or("");
  duk_push_lstring(ctx, id.data(), id.size());
  return 1;
}

// Only ASCII letters are upper-cased, so "div" becomes "DIV" and other bytes pass unchanged.
duk_ret_t getTagName(duk_context* ctx) {
  std::string tag = hostOf(ctx).tagName(thisElement(ctx));
  for (char& c : tag)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  duk_push_lstring(ctx, tag.data(), tag.size());
  return 1;
}

// Called only so that a non-element `this` throws; every element answers 1.
duk_ret_t getNodeType(duk_context* ctx) {
  thisElement(ctx);
  duk_push_int(ctx, 1);
  return 1;
}

duk_ret_t getOffsetParent(duk_context* ctx) {
  pushElement(ctx, hostOf(ctx).offsetParent(thisElement(ctx)));
  return 1;
}

template <int Part>
duk_ret_t getOffset(duk_context* ctx) {
  CGRect box = hostOf(ctx).offsetBox(thisElement(ctx));
  const CGFloat parts[] = {box.origin.x, box.origin.y, box.size.width, box.size.height};
  duk_push_number(ctx, std::round(parts[Part]));
  return 1;
}

// With a setter the stack is [proto, name, getter, setter], so the prototype sits at -4; without
// one it sits at -3. That matches -2 - 2 and -2 - 1, and duk_def_prop pops everything above the
// prototype.
void defineAccessor(duk_context* ctx, const char* name, duk_c_function getter,
                    duk_c_function setter = nullptr) {
  duk_push_string(ctx, name);
  duk_push_c_function(ctx, getter, 0);
  duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER;
  if (setter) {
    duk_push_c_function(ctx, setter, 1);
    flags |= DUK_DEFPROP_HAVE_SETTER;
  }
  duk_def_prop(ctx, -2 - (setter ? 2 : 1), flags);
}

// Expects the target object on top of the stack and leaves it there.
void defineMethod(duk_context* ctx, const char* name, duk_c_function method, duk_idx_t args) {
  duk_push_c_function(ctx, method, args);
  duk_put_prop_string(ctx, -2, name);
}

// The page's objects, made once a run: `document` and the prototype of its elements.
duk_ret_t installPage(duk_context* ctx, void* host) {
  duk_push_heap_stash(ctx);
  duk_push_pointer(ctx, host);
  duk_put_prop_string(ctx, -2, kHostKey);
  duk_push_object(ctx);
  defineAccessor(ctx, "value", getValue, setValue);
  defineAccessor(ctx, "id", getId);
  defineAccessor(ctx, "tagName", getTagName);
  defineAccessor(ctx, "nodeType", getNodeType);
  defineAccessor(ctx, "offsetParent", getOffsetParent);
  defineAccessor(ctx, "offsetLeft", getOffset<0>);
  defineAccessor(ctx, "offsetTop", getOffset<1>);
  defineAccessor(ctx, "offsetWidth", getOffset<2>);
  defineAccessor(ctx, "offsetHeight", getOffset<3>);
  defineMethod(ctx, "getAttribute", getAttribute, 1);
  defineMethod(ctx, "setAttribute", setAttribute, 2);
  defineMethod(ctx, "blur", blur, 0);
  defineMethod(ctx, "focus", focus, 0);
  duk_put_prop_string(ctx, -2, kPrototypeKey);
  duk_pop(ctx);

  duk_push_global_object(ctx);
  duk_push_object(ctx);
  defineMethod(ctx, "getElementById", getElementById, 1);
  defineAccessor(ctx, "title", documentTitle);
  duk_put_prop_string(ctx, -2, "document");
  duk_pop(ctx);
  return 0;
}

}  // namespace

std::string WebRunScript(std::string_view script, WebScriptHost& host) {
  ScriptHeap heap({kScriptMemory, kScriptTime, 0});
  duk_context* ctx = heap.context();
  if (!ctx) return {};
  std::string answer;
  // Everything that can fail runs inside protected calls: an error outside one would end the
  // process.
  if (duk_safe_call(ctx, installPage, &host, 0, 1) != DUK_EXEC_SUCCESS) return {};
  // The safe call leaves exactly one value: undefined, since installPage returns none. Popping it
  // means the evaluated result below is the only value on the stack.
  duk_pop(ctx);
  if (duk_peval_lstring(ctx, script.data(), script.size()) == 0) {
    // Undefined, null, objects and functions leave the answer empty; an error of the script makes
    // duk_peval_lstring fail and does the same.
    if (duk_is_string(ctx, -1) || duk_is_number(ctx, -1) || duk_is_boolean(ctx, -1)) {
      duk_size_t length = 0;
      const char* text = duk_safe_to_lstring(ctx, -1, &length);
      if (text) answer.assign(text, length);
    }
  }
  return answer;
}
