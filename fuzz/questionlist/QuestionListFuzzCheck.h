// The seminar question list's fuzz check, shared by the libFuzzer target and the corpus replay
// test.  The first byte picks what the rest is (its value mod 7): a first page of posts, a later
// page, a follow-list page, a watch-list reply, the watch-list file, the cached first page (each
// read by a fresh list of a live seminar), or a text for the e-mail check.  The list then builds
// every row.  The check returns a description of the first fault found (rows that do not match
// the posts, a watch list taken from something that is not an array, an address accepted
// without "@" or with blanks), or the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string questionListFuzzCheck(const uint8_t* data, size_t size);
