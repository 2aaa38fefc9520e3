// Base64 (RFC 4648 standard alphabet, with padding).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rc::base {

std::string base64_encode(std::span<const unsigned char> bytes);
// Decodes base64 text; white space is skipped. Throws std::runtime_error on
// any other character outside the alphabet or on bad padding.
std::string base64_decode(std::string_view text);

}  // namespace rc::base
