// Internal to the property lists: the readers of the two formats, our own, each in time and
// memory linear in the data's size whatever its bytes, and the binary writer, our own too, in
// time linear in the list's size.  (The property-list library writes XML; its readers cost
// time quadratic in some files' size, abort on a string holding NUL and recurse once per level
// of nesting, and its binary writer costs time quadratic in the number of objects.)
//
// What both readers keep to:
// - Containers nest kPropertyListMaxDepth deep at most; a string or key holding NUL or that is
//   not UTF-8 text makes the data corrupt.
// - Integers read as signed 64-bit numbers (the writer's); dates within the range the writer
//   takes (see propertyListDate).
//
// The binary format ("bplist00"): each object is decoded once, however many references name
// it.  Strings and data read once are shared by every reference; containers are copies, so
// that each reference holds a mutable container of its own.  What the copies add up to is
// bounded: no more values than kPropertyListValuesPerByte per byte of the data (plus a
// little), and no more bytes of dictionary keys copied than kPropertyListKeyBytesPerByte per
// byte.  A container holding itself, an object or reference outside the data, a key that is no
// string and a kind of object that has no value here (null, fill, ordered sets) make the data
// corrupt.  UIDs read as {"CF$UID": index}.  UTF-16 text reads as the platform's strings from
// UTF-16 units do: a lone surrogate as U+FFFD, no units as the empty text.
//
// The XML format reads as the library read it: the same elements, the same leniency (an
// integer's text read as C's strtoull reads it, a real's as strtod, a date's with strptime,
// anything after the top value ignored), with these differences: a byte-order mark may open
// the document; an entity must be one of the five XML entities or a character reference,
// spelled out in full; data must be base64 text (white space anywhere, "=" only at its end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Value.h"

// Containers nest this deep at most, read or written (the JSON reader's bound).
inline constexpr size_t kPropertyListMaxDepth = 512;
inline constexpr size_t kPropertyListValuesPerByte = 4;
inline constexpr size_t kPropertyListKeyBytesPerByte = 64;

// The property list in binary data; nil when it is corrupt.
Value readBinaryPropertyList(std::string_view data);
// The property list in an XML document; nil when it is corrupt.
Value readXMLPropertyList(std::string_view data);

// The date `since2001` seconds after 2001-01-01: one beyond the whole seconds the format keeps
// in 32 bits (1933 to 2069) reads as the range's nearest end, so that every date read can be
// written back; nil for a time that is not a number.
Value propertyListDate(double since2001);

// The binary format's bytes of a property list, as the library wrote them for the files kept
// before: objects in the order a walk from the top first meets them, equal texts, keys and
// scalars written once (a key and a text value apart), data and containers each its own;
// integers, counts and UIDs in 1, 2, 4 or 8 bytes, a real in 4 when a float holds it exactly;
// text of ASCII alone as such, other text as UTF-16; references and offsets in the fewest
// bytes that hold them.  Nullopt and `why` for a value that is not a property list.
std::optional<std::string> writeBinaryPropertyList(const Value& plist, std::string& why);

// What the two writers share.
struct PropertyListDateParts {
  int32_t sec, usec;  // after 2001-01-01
};
// A date as whole seconds and microseconds since 2001; nullopt (and why) beyond 32 bits of them.
std::optional<PropertyListDateParts> propertyListDateParts(const Value& date, std::string& why);
// The index of a keyed archive's reference, {"CF$UID": n} with n from 0 to 2^32 - 1, which the
// binary format writes as a UID.
std::optional<uint64_t> keyedArchiveUID(const Value& v);
// Whether a text or a key can be written: UTF-8 without NUL (else false and why).
bool propertyListTextWritable(std::string_view text, std::string& why);
bool propertyListKeyWritable(std::string_view key, std::string& why);
