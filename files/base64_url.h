#pragma once
// Byte-wise encoders for the interpreter's file and download commands. They
// know nothing of character sets: a multibyte character is encoded byte by
// byte.
#include <cstdint>
#include <string>

// Standard Base64 (RFC 4648, '+' '/' and '=' padding) on one line. Null
// bytes or a count below 1 give "".
std::string EncodeBase64(const void* bytes, int32_t count);

// Percent-encodes a query or form body. ASCII letters, digits and
// "*.-_&=" stay, so "name=value&name=value" keeps its shape; a space
// becomes '+'; every other byte becomes %XX in upper case.
std::string EncodeUrl(std::string text);
