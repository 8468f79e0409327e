/*
 * Keeps one lazily built fontconfig configuration and a multimap from folded family names to
 * scalable, non-variable face files. UseSources and RemoveFile only clear the built flag, while
 * AddFile adds to the live configuration and clears indexed. The next AddFile, FindFace or AnyFace
 * calls Build, which recreates the configuration when built is false and reindexes when indexed is
 * false. Registered files survive each rebuild because Build adds them again.
 */
#include "platform/font_config.h"

#include "platform/log.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <tuple>

namespace platform::fontcfg {
namespace {

struct Config {
    FcConfig* config = nullptr;
    std::vector<std::string> sources; // empty: the system's fonts
    // Files accepted by AddFile; each rebuilt configuration gets them again.
    std::vector<std::string> registered;
    std::multimap<std::string, FaceFile> byFamily; // folded family name -> face
    bool built = false;   // the configuration matches sources and registered
    bool indexed = false; // byFamily matches the configuration

    ~Config() { Shutdown(); }

    // Leaves sources and registered alone, so a later Build recreates the same set of fonts.
    void Shutdown()
    {
        if (config) FcConfigDestroy(config);
        config = nullptr;
        byFamily.clear();
        built = indexed = false;
    }
};

Config& State()
{
    static Config c;
    return c;
}

bool IsFolder(const std::string& path)
{
    struct stat st{};
    // stat follows links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int OpenTypeWeight(FcPattern* p)
{
    double w = FC_WEIGHT_REGULAR;
    int i = 0;
    // The weight may be stored as a double or an integer; when neither is present, regular is
    // assumed.
    if (FcPatternGetDouble(p, FC_WEIGHT, 0, &w) != FcResultMatch) {
        if (FcPatternGetInteger(p, FC_WEIGHT, 0, &i) == FcResultMatch) w = i;
    }
    // Converts fontconfig's weight scale to the OpenType 100-900 scale and rounds to the nearest
    // integer.
    return static_cast<int>(FcWeightToOpenTypeDouble(w) + 0.5);
}

void IndexSet(Config& c, FcFontSet* set)
{
    if (!set) return;
    for (int n = 0; n < set->nfont; ++n) {
        FcPattern* p = set->fonts[n];
        FcBool scalable = FcTrue, variable = FcFalse;
        FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
        FcPatternGetBool(p, FC_VARIABLE, 0, &variable);
        FcChar8* file = nullptr;
        // A face without a scalable flag is taken as scalable. Faces that are bitmap-only,
        // variable or have no file path are left out of the index.
        if (!scalable || variable || FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        FaceFile face;
        face.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(p, FC_INDEX, 0, &face.index) != FcResultMatch) face.index = 0;
        face.weight = OpenTypeWeight(p);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        face.italic = slant != FC_SLANT_ROMAN;
        FcChar8* family = nullptr;
        // A face is entered once under each of its family names, such as localised names. Because
        // face.family is set on the first pass, every entry carries the first name.
        for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
            if (k == 0) face.family = reinterpret_cast<const char*>(family);
            c.byFamily.emplace(FoldName(reinterpret_cast<const char*>(family)), face);
        }
    }
}

void Build(Config& c)
{
    if (!c.built) {
        c.Shutdown();
        // built is set before the configuration is created, so a start that fails is not retried
        // on every call until the sources or registered files change.
        c.built = true;
        if (c.sources.empty()) {
            c.config = FcInitLoadConfigAndFonts();
        } else {
            // The system's configuration for its cache folders, but none of
            // its fonts: only the sources are added.
            c.config = FcInitLoadConfig();
            for (const std::string& s : c.sources) {
                const auto* path = reinterpret_cast<const FcChar8*>(s.c_str());
                if (c.config && (IsFolder(s) ? !FcConfigAppFontAddDir(c.config, path)
                                             : !FcConfigAppFontAddFile(c.config, path)))
                    LogLine("fonts: no fonts in " + s);
            }
        }
        // With no configuration, indexed stays false and byFamily stays empty, so FindFace finds
        // nothing.
        if (!c.config) {
            LogLine("fonts: fontconfig could not start; text uses no installed face");
            return;
        }
        // The return values are ignored here; a file was already checked when AddFile first
        // accepted it.
        for (const std::string& f : c.registered)
            FcConfigAppFontAddFile(c.config, reinterpret_cast<const FcChar8*>(f.c_str()));
    }
    if (c.indexed || !c.config) return;
    c.indexed = true;
    c.byFamily.clear();
    // The system set is indexed only when no sources are given; otherwise only the application
    // fonts count.
    if (c.sources.empty()) IndexSet(c, FcConfigGetFonts(c.config, FcSetSystem));
    IndexSet(c, FcConfigGetFonts(c.config, FcSetApplication));
}

} // namespace

// Lowers only ASCII letters and passes other bytes unchanged; for example, "MS Gothic" becomes
// "msgothic". Full-width letters therefore stay distinct from their ASCII forms.
std::string FoldName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(name[i]);
        if (ch == ' ' || ch == '\t') continue;
        // U+3000, the ideographic space of Japanese face names.
        if (ch == 0xE3 && name.substr(i, 3) == "\xE3\x80\x80") {
            i += 2;
            continue;
        }
        out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : static_cast<char>(ch);
    }
    return out;
}

void UseSources(const std::vector<std::string>& sources)
{
    Config& c = State();
    c.sources = sources;
    // Takes effect at the next Build; registered files are kept.
    c.built = false;
}

bool AddFile(const std::string& path)
{
    Config& c = State();
    // Building first puts the file into the current configuration. A later rebuild adds it again
    // from registered.
    Build(c);
    if (!c.config || !FcConfigAppFontAddFile(c.config, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
    c.registered.push_back(path);
    c.indexed = false;
    return true;
}

bool RemoveFile(const std::string& path)
{
    Config& c = State();
    auto it = std::find(c.registered.begin(), c.registered.end(), path);
    if (it == c.registered.end()) return false;
    c.registered.erase(it);
    // The file leaves by a full rebuild from sources and the remaining registered files at the
    // next Build.
    c.built = false;
    return true;
}

std::optional<FaceFile> FindFace(std::string_view family, int weight)
{
    Config& c = State();
    Build(c);
    auto [first, last] = c.byFamily.equal_range(FoldName(family));
    const FaceFile* best = nullptr;
    // Upright before italic, then the nearest weight; on a tie the lighter
    // face for regular requests and the heavier for bold ones, then the
    // file name so the choice does not depend on listing order.
    auto rank = [weight](const FaceFile& f) {
        int distance = std::abs(f.weight - weight);
        // Example: a request for 400 with faces at 300 and 500 ties on distance 100, and side
        // picks 300. A request for 700 with faces at 600 and 800 gets sides -600 and -800, and
        // picks 800.
        int side = weight <= 500 ? f.weight : -f.weight;
        return std::make_tuple(f.italic, distance, side);
    };
    for (auto it = first; it != last; ++it) {
        const FaceFile& f = it->second;
        // The file and index break ties, so equal-ranked faces give the same result whatever the
        // multimap's order.
        if (!best || rank(f) < rank(*best) ||
            (rank(f) == rank(*best) && std::tie(f.file, f.index) < std::tie(best->file, best->index)))
            best = &f;
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<FaceFile> AnyFace(std::string_view language)
{
    Config& c = State();
    Build(c);
    if (!c.config) return std::nullopt;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!language.empty()) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // The configuration's substitutions and the defaults are applied before matching, so aliases
    // such as sans-serif resolve to real families.
    FcConfigSubstitute(c.config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(c.config, p, &result);
    FcPatternDestroy(p);
    if (!match) return std::nullopt;
    std::optional<FaceFile> out;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FaceFile f;
        f.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &f.index) != FcResultMatch) f.index = 0;
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) f.family = reinterpret_cast<const char*>(family);
        f.weight = OpenTypeWeight(match);
        out = f;
    }
    // The file and family strings have already been copied into std::string, so destroying the
    // match leaves the result intact.
    FcPatternDestroy(match);
    return out;
}

void Shutdown() { State().Shutdown(); }

} // namespace platform::fontcfg
