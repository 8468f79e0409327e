#pragma once
// Names inside an archive are bytes in the archive's code page. They are
// read character by character in that code page: a DBCS trail byte is never
// a separator and never upper-cased, and UTF-16 / UTF-32 work in whole
// 2- and 4-byte units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The code page an archive's names are read in: the header's when it is
// one the format allows, else 932.
int ArchiveCodePageInUse(uint32_t headerCodePage);

// Bytes per code unit: 2 for UTF-16, 4 for UTF-32, else 1.
int ArchiveCodeUnitSize(int codePage);

// One character of a name: its bytes and, when it is a single ASCII
// character, its value (else -1).
struct ArchiveChar {
    size_t length = 1;
    int ascii = -1;
};
ArchiveChar ReadArchiveChar(std::string_view text, size_t position, int codePage);

// The ASCII character written in the code page's own form.
std::string ArchiveAsciiChar(char c, int codePage);

// The upper-case form of a name used by every lookup, padded with zero
// bytes to whole 4-byte units (at least one zero byte), with its byte sum.
struct ArchiveSearchName {
    std::string upper;   // length × 4 bytes, padding included
    uint16_t length = 0; // in 4-byte units
    uint16_t checkSum = 0;
};
ArchiveSearchName MakeArchiveSearchName(std::string_view name, int codePage);

// Upper-cases a-z character by character, nothing else.
std::string UpperCaseArchiveName(std::string_view name, int codePage);

// The name up to its first zero code unit.
std::string_view TrimArchiveName(std::string_view padded, int codePage);

// Splits a path at '\\' and '/' characters (and at ':' when asked); empty
// components are kept so callers see leading and trailing separators.
std::vector<std::string_view> SplitArchivePath(std::string_view path, int codePage);
// The position just past the last separator ('\\', '/' and optionally ':'),
// or 0 when there is none.
size_t ArchivePathNameStart(std::string_view path, int codePage, bool colonSeparates);

// Conversions between archive names and UTF-8.
std::string ArchiveNameToUtf8(std::string_view name, int codePage);
std::string Utf8ToArchiveName(std::string_view utf8, int codePage);

// The folder search pattern match: '?' any one character, a '*' run up to
// the first following occurrence of the next pattern character, no
// backtracking.
bool MatchArchivePattern(std::string_view pattern, std::string_view name, int codePage);
