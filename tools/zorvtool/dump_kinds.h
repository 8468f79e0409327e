#pragma once
// The file kinds `zorvtool dump` knows. Each kind registers itself from its
// own file: a name for --kind, how to recognise a file by its name and by
// its first bytes, and how to print it as JSON.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvtool {

// The name's last dot and what follows it; "" when it has no dot.
inline std::string Extension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

// A small streaming JSON writer. Text that is not valid UTF-8 prints as
// {"bytes":"<hex>"} so the output stays valid JSON.
class JsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void Int(int64_t value);
    // Shortest form that reads back as the same double; non-finite as null.
    void Number(double value);
    void Text(std::string_view text);
    template <class T>
    void IntArray(const std::vector<T>& values)
    {
        BeginArray();
        for (const auto& v : values) Int(static_cast<int64_t>(v));
        EndArray();
    }
    void TextArray(const std::vector<std::string>& values);
    const std::string& Result() const { return out_; }

private:
    void BeforeValue();
    void WriteQuoted(std::string_view text);
    std::string out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

struct DumpKind {
    std::string name;
    // Lower-case file name (no folder) -> whether it names this kind.
    std::function<bool(const std::string& lowerName)> matchesName;
    // The file's bytes -> whether they look like this kind.
    std::function<bool(const std::vector<uint8_t>& bytes)> matchesMagic;
    // Reads the file (path on disk, its bytes) and prints it; false when the
    // reader failed (it has reported why).
    std::function<bool(const std::string& path, std::vector<uint8_t> bytes, JsonWriter& json)> dump;
};

std::vector<DumpKind>& DumpKinds();

// The game folder `dump --game` names ("" when none): kinds whose files
// need their game's data (saves) read it from there.
std::string& DumpGameFolder();

// The save version `dump --save-version` names (138 when not given): kinds
// that hold one block of a save read it with that version's layout.
int& DumpSaveVersion();

struct DumpKindRegistrar {
    explicit DumpKindRegistrar(DumpKind kind) { DumpKinds().push_back(std::move(kind)); }
};

} // namespace zorvtool
