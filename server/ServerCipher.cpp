/*
 * Gives base64 with "=" padding, a text cipher and MD5 hex digests built on nettle. cipherText
 * pads the text to whole 8-byte DES blocks, ciphers the bytes and base64-encodes the result.
 * decipherText reverses those steps and accepts a result only when its padding checks out and the
 * text is UTF-8.
 */
#include "server/ServerCipher.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>

#include "server/ServerRequest.h"

namespace zept::server {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the 6-bit value of a base64 character, or -1 for any other byte, which base64Decode treats
// as a failure.
int alphabetIndex(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes reserve (6 / 3) * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, read out as four 6-bit indices from the top.
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                 uint8_t(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  // One byte left gives two characters and "==": "M" (0x4D) gives indices 19 and 16, so "TQ==".
  if (rest == 1) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Skips ASCII whitespace. Any character after a "=" other than more "=" or whitespace makes the
// input invalid.
std::optional<std::string> base64Decode(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;  // characters of the current group of four
  int pads = 0;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++pads;
      continue;
    }
    if (pads > 0) return std::nullopt;  // data after padding
    int v = alphabetIndex(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | uint32_t(v);
    // Each four characters yield three bytes, and the bit buffer starts again.
    if (++count == 4) {
      out += char((bits >> 16) & 0xFF);
      out += char((bits >> 8) & 0xFF);
      out += char(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // Leftover characters must match their padding. Two characters with "==" hold 12 bits, whose top
  // 8 make one byte. Three with "=" hold 18 bits, which make two bytes. Any other mix fails, such
  // as unpadded "TQ", "====" or "TQ===".
  if (count == 0 && pads == 0) return out;
  if (count == 2 && pads == 2) {
    out += char((bits >> 4) & 0xFF);
    return out;
  }
  if (count == 3 && pads == 1) {
    out += char((bits >> 10) & 0xFF);
    out += char((bits >> 2) & 0xFF);
    return out;
  }
  return std::nullopt;
}

std::string cipherText(std::string_view plain, std::string_view key) {
  // A key of any length other than DES_KEY_SIZE gives back the plain text unchanged, not ciphered
  // or encoded.
  if (key.size() != DES_KEY_SIZE) return std::string(plain);
  des_ctx ctx;
  des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
  std::string padded(plain);
  // Padding is always 1 to 8 bytes, each holding the pad count: 5 bytes gain three 0x03 bytes, and
  // 8 bytes gain a whole block of 0x08. The ciphered length is therefore a non-zero multiple of
  // the block size.
  size_t pad = DES_BLOCK_SIZE - padded.size() % DES_BLOCK_SIZE;
  padded.append(pad, char(pad));
  std::string out(padded.size(), '\0');
  des_encrypt(&ctx, padded.size(), reinterpret_cast<uint8_t*>(out.data()),
              reinterpret_cast<const uint8_t*>(padded.data()));
  return base64Encode(out);
}

std::optional<std::string> decipherText(std::string_view text, std::string_view key) {
  // Fails on a wrong key size, empty text, text that is not base64, or bytes that are not whole
  // blocks.
  if (key.size() != DES_KEY_SIZE || text.empty()) return std::nullopt;
  auto bytes = base64Decode(text);
  if (!bytes || bytes->empty() || bytes->size() % DES_BLOCK_SIZE != 0) return std::nullopt;
  des_ctx ctx;
  des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
  std::string out(bytes->size(), '\0');
  des_decrypt(&ctx, bytes->size(), reinterpret_cast<uint8_t*>(out.data()),
              reinterpret_cast<const uint8_t*>(bytes->data()));
  // The last byte gives the pad count, which must be 1 to 8. Every padding byte must hold that
  // count.
  auto pad = static_cast<unsigned char>(out.back());
  if (pad == 0 || pad > DES_BLOCK_SIZE || pad > out.size()) return std::nullopt;
  for (size_t i = out.size() - pad; i < out.size(); ++i) {
    if (static_cast<unsigned char>(out[i]) != pad) return std::nullopt;
  }
  out.resize(out.size() - pad);
  // Text that deciphers under the wrong key almost never passes both the padding check and this
  // one.
  if (!isUTF8(out)) return std::nullopt;
  return out;
}

// The 16-byte digest becomes 32 lowercase hex characters, high nibble first.
std::string md5Hex(std::string_view bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace zept::server
