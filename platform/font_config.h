#pragma once
// Internal to platform/: the private fontconfig configuration under the
// font service and the index of its families. Names are compared case-
// and blank-blind, as Windows compares face names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fontcfg {

struct FaceFile {
    std::string family; // the family's first name
    std::string file;
    int index = 0;
    int weight = 400;   // OpenType scale, 100-900
    bool italic = false;
};

void UseSources(const std::vector<std::string>& sources);
// Adds a font file; false when fontconfig finds no face in it.
bool AddFile(const std::string& path);
bool RemoveFile(const std::string& path);

// The installed face of the family nearest to the weight (upright faces
// first); nothing when no face carries that name.
std::optional<FaceFile> FindFace(std::string_view family, int weight);
// Whatever sans face fontconfig offers for a language (the last resort on
// machines without the families the alias table names).
std::optional<FaceFile> AnyFace(std::string_view language);

// The name folded for comparison: ASCII letters lowered, blanks removed.
std::string FoldName(std::string_view name);

// Ends the configuration (process exit, leak checks).
void Shutdown();

} // namespace platform::fontcfg
