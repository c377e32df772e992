// The profile screens' fuzz check, shared by the libFuzzer target and the corpus replay test.
// The first byte picks what the rest is (its value mod 4): a questionnaire step reply or a
// wizard list reply as it is, or one made from the bytes with up to 10,000 titles (the next two
// bytes give the count, the one after the kind of step or the lists present, the rest the
// titles).  Each reply goes to a fresh screen twice, as a repeated answer would.  The check
// returns a description of the first fault found, or the empty string: a step or a set of
// sections that does not match the reply, more than one step or set of sections, a table row
// that does not show its choice, more than one job title chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string profileRepliesFuzzCheck(const uint8_t* data, size_t size);
