// The seminar composers' unsent texts: the write screen's recommendation and its question to
// each host, and the question tab's and ask screen's text, each under its key of the cache store
// ("write_seminar_id_is_" and the seminar id, then "_recommend", "_ask_" and the host, or
// nothing), as earlier versions kept them.  Beside each, when its text last changed (seconds
// since 1970, the store "seminar_draft_times" by the same key): a launch takes a draft for
// sent when the reader's own post of that text was made since (NSWeiBoNet::forgetPublishedDraft),
// as when the storage would not take its removal after the send went out.
//
// What callers rely on: keep() answers false, with the first refusal, when the storage would not
// take the text; the store then holds it in memory and writes it once it can (PendingWrites).
// The time is written before the text: a text it does not cover is never taken as older than it
// is.  Main thread, as the composers and the content-server client's reply handlers run.
#pragma once

#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/Value.h"

namespace SeminarDrafts {

// The draft under the key; empty when none.
std::string text(const std::string& key);
// Keeps the text under the key; a blank text forgets it.
bool keep(const std::string& key, const std::string& text, NSErrorPtr* refused = nullptr);
// When the draft under the key was last changed; none when not known (kept by an earlier
// version, or brought back from an account's).
std::optional<double> changedAt(const std::string& key);
// Forgets the draft under the key only when it still is the text that went out.
void forgetSent(const std::string& key, const std::string& sent);
// Every draft there is, by key.
ValueDictionary all();

}  // namespace SeminarDrafts
