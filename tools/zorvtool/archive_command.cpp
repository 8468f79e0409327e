// zorvtool archive pack|list|extract: builds archives from a folder with
// the gamekit writer, lists them and extracts them with the runtime's
// reader. The archive is outside input: extract refuses names that could
// leave OUTDIR and never overwrites a file.
#include "files/archive/archive_key_settings.h"
#include "files/archive/archive_name.h"
#include "files/archive/archive_stream.h"
#include "files/archive/data_archive.h"
#include "platform/file_replace.h"
#include "platform/file_time.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/zorvtool/command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Printed on any usage error and given to the registrar, so both show the same line.
const char* USAGE =
    "archive pack SRC OUT [--kind 0|300] [--key-string T | --default-key] [--no-key] [--code-page N]"
    " [--form plain|lz|huffman|lz+huffman] [--huffman-kb N] [--plain-block]"
    " | list ARCHIVE [--key-string T | --default-key]"
    " | extract ARCHIVE OUTDIR [--key-string T | --default-key]";

// Filled by ParseOptions; positional keeps the non-option words after the subcommand, in order.
struct Options {
    std::vector<std::string> positional;
    int kind = 0;
    bool keyStringGiven = false;
    std::string keyString;
    bool defaultKey = false;
    bool noKey = false;
    uint32_t codePage = 932;
    gamekit::ArchiveForm form = gamekit::ArchiveForm::Plain;
    // The top of the 0-255 range ParseOptions accepts, so it fits the uint8_t field RunPack copies
    // it into.
    int huffmanKb = 255;
    bool plainBlock = false;
};

// Accepts only whole decimal text inside [low, high]. errno catches strtoll overflow and *end
// rejects trailing characters. For example, "256" fails with high 255 and "-1" fails with low 0.
bool ParseNumber(const std::string& text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= low && value <= high;
}

bool ParseOptions(const std::vector<std::string>& args, Options& o)
{
    // Starts at 1, skipping the subcommand word. Options may sit anywhere among the positionals,
    // and a later option overrides an earlier one; a lone "-" counts as a positional.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i past it, so the loop never reads a
        // value as an option.
        auto next = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--kind") {
            if (!next(v) || (v != "0" && v != "300")) return false;
            // stoi cannot fail here, since v is "0" or "300".
            o.kind = std::stoi(v);
        } else if (a == "--key-string") {
            if (!next(o.keyString)) return false;
            o.keyStringGiven = true;
        } else if (a == "--default-key") {
            o.defaultKey = true;
        } else if (a == "--no-key") {
            o.noKey = true;
        } else if (a == "--code-page") {
            if (!next(v) || !ParseNumber(v, 0, 0xFFFFFFFFll, n)) return false;
            o.codePage = static_cast<uint32_t>(n);
        } else if (a == "--form") {
            if (!next(v)) return false;
            if (v == "plain") o.form = gamekit::ArchiveForm::Plain;
            else if (v == "lz") o.form = gamekit::ArchiveForm::Lz;
            else if (v == "huffman") o.form = gamekit::ArchiveForm::Huffman;
            else if (v == "lz+huffman") o.form = gamekit::ArchiveForm::LzHuffman;
            else return false;
        } else if (a == "--huffman-kb") {
            if (!next(v) || !ParseNumber(v, 0, 255, n)) return false;
            o.huffmanKb = static_cast<int>(n);
        } else if (a == "--plain-block") {
            o.plainBlock = true;
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            return false;
        } else {
            o.positional.push_back(a);
        }
    }
    // Naming a key string and asking for the default key together is an error.
    return !(o.keyStringGiven && o.defaultKey);
}

// The key string start-up would use for an archive of this kind, unless
// the options name one.
std::optional<std::string> KeyStringFor(const Options& o, int kind)
{
    // An explicit string wins, and --default-key passes no string at all. Otherwise kinds 0 and
    // 300 use the start-up string, and any other kind gets none.
    if (o.keyStringGiven) return o.keyString;
    if (o.defaultKey) return std::nullopt;
    if (kind == 0 || kind == 300) return ArchiveKeySettings::KeyStringForKind(kind);
    return std::nullopt;
}

int Failure(const std::string& path, const std::string& what)
{
    std::fprintf(stderr, "zorvtool: %s: %s\n", path.c_str(), what.c_str());
    return 1;
}

int OpenFailure(const std::string& path, const DataArchive& archive)
{
    switch (archive.LastError()) {
    case ArchiveError::CannotOpen: return Failure(path, "cannot open");
    case ArchiveError::NotArchive: return Failure(path, "not an archive");
    case ArchiveError::UnsupportedVersion: {
        // The reason holds "version N".
        return Failure(path, "unsupported archive " + archive.LastReason());
    }
    // Any other error is reported as damage.
    default: return Failure(path, "damaged archive");
    }
}

// Reads the kind from the header without opening the archive, so list and
// extract pick the key string the runtime would.
int HeaderKind(const std::string& path)
{
    // The kind is the little-endian 16-bit value in header bytes 46-47, so bytes 0x2C 0x01 give
    // 300. A file shorter than 48 bytes gives kind 0, and OpenArchive then tries it with kind 0's
    // key string.
    std::ifstream in(path, std::ios::binary);
    uint8_t head[48] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() < 48) return 0;
    return head[46] | head[47] << 8;
}

int OpenArchive(const std::string& path, const Options& o, DataArchive& archive)
{
    if (archive.OpenFromFile(path, KeyStringFor(o, HeaderKind(path))) != 0) return OpenFailure(path, archive);
    return 0;
}

int RunPack(const Options& o)
{
    // Pack takes the key string from --kind rather than a header, since the archive does not exist
    // yet.
    if (o.positional.size() != 2) return Failure("archive", "pack needs SRC and OUT");
    const std::string& source = o.positional[0];
    const std::string& target = o.positional[1];
    std::vector<gamekit::ArchiveItem> tree;
    if (!fs::is_directory(source) || !gamekit::ReadArchiveItems(source, o.codePage, tree)) return Failure(source, "cannot read the folder");
    gamekit::ArchiveWriteOptions options;
    options.kind = o.kind;
    options.keyString = KeyStringFor(o, o.kind);
    options.noKey = o.noKey;
    options.codePage = o.codePage;
    options.form = o.form;
    // The cast cannot lose bits, since ParseOptions kept the value within 0-255.
    options.huffmanKb = static_cast<uint8_t>(o.huffmanKb);
    options.plainBlock = o.plainBlock;
    std::vector<uint8_t> bytes = gamekit::WriteArchive(tree, options);
    if (!platform::ReplaceFileContents(target, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        return Failure(target, "cannot write");
    return 0;
}

const char* FormOf(const ArchiveFileEntry& e)
{
    if (e.IsFolder()) return "folder";
    // A size equal to ARCHIVE_NONE marks that stage as absent; when both are present the form
    // reads lz+huffman.
    bool lz = e.lzSize != ARCHIVE_NONE, huffman = e.huffmanSize != ARCHIVE_NONE;
    return lz && huffman ? "lz+huffman" : lz ? "lz" : huffman ? "huffman" : "plain";
}

std::string Joined(const std::vector<std::string>& parts)
{
    // Components are joined with '/', so {"a","b.txt"} gives "a/b.txt" and an empty list gives "".
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

int RunList(const Options& o)
{
    if (o.positional.size() != 1) return Failure("archive", "list needs ARCHIVE");
    DataArchive archive;
    if (int r = OpenArchive(o.positional[0], o, archive)) return r;
    // One tab-separated line per entry: the path, size, form and write time in UTC.
    for (const ArchiveListing& item : archive.ListAll()) {
        std::time_t seconds = static_cast<std::time_t>(platform::FileTimeToUnixSeconds(item.entry.lastWriteTime));
        std::tm utc{};
        // Stays "-" when gmtime_r cannot convert the time.
        char when[32] = "-";
        if (gmtime_r(&seconds, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
        std::printf("%s\t%llu\t%s\t%s\n", Joined(item.utf8Components).c_str(),
                    static_cast<unsigned long long>(item.entry.size), FormOf(item.entry), when);
    }
    return 0;
}

bool SafeComponent(const std::string& name)
{
    // Rejects any name that could climb out of OUTDIR or split into more components: empty, ".",
    // "..", any '/' or '\\', or an embedded NUL.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

void SetTime(const fs::path& path, uint64_t fileTime)
{
    struct timespec times[2];
    // Access and write times both take the entry's time, and a link at the path is not followed. A
    // failure is ignored.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(platform::FileTimeToUnixSeconds(fileTime));
    // The remainder mod 10,000,000 is the sub-second part in 100 ns ticks, and times 100 gives
    // nanoseconds. For example, a remainder of 1234567 gives 123456700 ns.
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(fileTime % 10'000'000 * 100);
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int RunExtract(const Options& o)
{
    // Goes on past refused or failing entries and returns 1 if any failed. Only a stream that
    // cannot open or decode stops the extract at once.
    if (o.positional.size() != 2) return Failure("archive", "extract needs ARCHIVE and OUTDIR");
    const std::string& path = o.positional[0];
    DataArchive archive;
    if (int r = OpenArchive(path, o, archive)) return r;
    const fs::path root = o.positional[1];
    std::error_code ec;
    fs::create_directories(root, ec);
    if (!fs::is_directory(root)) return Failure(root.string(), "cannot create");

    int status = 0;
    std::vector<std::pair<fs::path, uint64_t>> folderTimes;
    for (const ArchiveListing& item : archive.ListAll()) {
        const std::string shown = Joined(item.utf8Components);
        // A name is refused whole if any one of its components is unsafe.
        bool safe = std::all_of(item.utf8Components.begin(), item.utf8Components.end(), SafeComponent);
        if (!safe) {
            status = Failure(path, "refused entry name \"" + shown + "\"");
            continue;
        }
        fs::path target = root;
        bool inside = true;
        for (size_t i = 0; i < item.utf8Components.size(); ++i) {
            target /= item.utf8Components[i];
            // Every folder on the way must be a real folder, not a link
            // that leads out of OUTDIR.
            if (i + 1 < item.utf8Components.size() && !fs::is_directory(fs::symlink_status(target))) inside = false;
        }
        if (!inside) {
            status = Failure(path, "skipped \"" + shown + "\": its folder is missing or a link");
            continue;
        }
        if (item.entry.IsFolder()) {
            auto st = fs::symlink_status(target);
            // A folder that already exists as a real folder is kept, and only its time is queued.
            if (!fs::exists(st) && !fs::create_directory(target, ec)) {
                status = Failure(target.string(), "cannot create");
            } else if (!fs::is_directory(st) && fs::exists(st)) {
                status = Failure(target.string(), "exists and is not a folder");
            } else {
                folderTimes.push_back({target, item.entry.lastWriteTime});
            }
            continue;
        }
        // Decoded in runs straight to the file: an entry may claim far more
        // than memory holds.
        ArchiveStream stream;
        // A stream that cannot open ends the whole extract as damage.
        if (stream.Open(archive, item.path, UINT64_MAX, false) != 0) return Failure(path, "damaged archive");
        // O_EXCL refuses an existing file and O_NOFOLLOW refuses a link at the final name, so no
        // existing file is overwritten.
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            status = Failure(target.string(), errno == EEXIST ? "exists, not overwritten" : "cannot create");
            continue;
        }
        bool written = true;
        // Each run is written in full, retrying after EINTR and resuming after partial writes. A
        // write error or a zero-byte write sets written to false and returns false.
        const int copied = stream.CopyTo([&](std::span<const uint8_t> run) {
            while (!run.empty()) {
                ssize_t n = ::write(fd, run.data(), run.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return written = false;
                run = run.subspan(static_cast<size_t>(n));
            }
            return true;
        });
        ::close(fd);
        // A decode failure while every write succeeded removes the partial file and stops. A write
        // failure only sets status, and that file is kept and still gets its time.
        if (copied != 0 && written) {
            ::unlink(target.c_str());
            return Failure(path, "damaged archive");
        }
        if (!written) status = Failure(target.string(), "cannot write");
        SetTime(target, item.entry.lastWriteTime);
    }
    // Folder times are set only after every file is written, since writing files into a folder
    // would change its time again; they run in reverse of listing order.
    for (auto it = folderTimes.rbegin(); it != folderTimes.rend(); ++it) SetTime(it->first, it->second);
    return status;
}

int RunArchive(const std::vector<std::string>& args)
{
    Options o;
    // Options are parsed before the subcommand is checked, so a bad option and an unknown
    // subcommand both print usage and return 2.
    if (args.empty() || !ParseOptions(args, o)) {
        std::fprintf(stderr, "usage: zorvtool %s\n", USAGE);
        return 2;
    }
    if (args[0] == "pack") return RunPack(o);
    if (args[0] == "list") return RunList(o);
    if (args[0] == "extract") return RunExtract(o);
    std::fprintf(stderr, "usage: zorvtool %s\n", USAGE);
    return 2;
}

zorvtool::CommandRegistrar registrar{"archive", USAGE, RunArchive};

} // namespace
