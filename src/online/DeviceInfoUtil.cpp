/*
 * Gathers facts about this machine from environment variables and small files, each worked out on
 * first request and then held in a static string. The getters take an empty string to mean not yet
 * known, so a fact that comes out empty is looked up again on the next call. The places to read
 * from sit in one shared struct, and replacing it also empties the held facts. The device id takes
 * the longest path: a random salt kept in the data folder keys a hash of the machine id, and when
 * the salt cannot be kept a random id takes its place.
 */
#include "online/DeviceInfoUtil.h"

#include <nettle/hmac.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>

#include "platform/DataFolder.h"
#include "platform/Log.h"

std::string DeviceInfoUtil::mCountry;
std::string DeviceInfoUtil::mOsVersion;
std::string DeviceInfoUtil::mDeviceBrand;
std::string DeviceInfoUtil::mDeviceModel;
std::string DeviceInfoUtil::mDeviceId;

namespace {

// Shared by the helpers below and the getters. Change it through SetSources, which also drops
// facts read from the old places.
DeviceFactSources g_sources;

constexpr std::size_t SALT_BYTES = 32;
constexpr std::size_t ID_BYTES = 16;
// Fixed context for the keyed hash, so the id is ours alone even if another program
// used the same salt file.
constexpr std::string_view ID_CONTEXT = "pelmora device id\n";

// One row of a lookup table. The case of code matters: territories are keyed in upper case,
// languages in lower case, and callers convert before they search.
struct Name {
    const char* code;
    const char* name;
};

// English names as a phone shows them in English, upper-cased; ASCII only.
constexpr Name TERRITORIES[] = {
    {"AE", "UNITED ARAB EMIRATES"}, {"AR", "ARGENTINA"}, {"AT", "AUSTRIA"}, {"AU", "AUSTRALIA"},
    {"BD", "BANGLADESH"}, {"BE", "BELGIUM"}, {"BG", "BULGARIA"}, {"BR", "BRAZIL"},
    {"CA", "CANADA"}, {"CH", "SWITZERLAND"}, {"CL", "CHILE"}, {"CN", "CHINA"},
    {"CO", "COLOMBIA"}, {"CZ", "CZECHIA"}, {"DE", "GERMANY"}, {"DK", "DENMARK"},
    {"EG", "EGYPT"}, {"ES", "SPAIN"}, {"FI", "FINLAND"}, {"FR", "FRANCE"},
    {"GB", "UNITED KINGDOM"}, {"GR", "GREECE"}, {"HK", "HONG KONG"}, {"HU", "HUNGARY"},
    {"ID", "INDONESIA"}, {"IE", "IRELAND"}, {"IL", "ISRAEL"}, {"IN", "INDIA"},
    {"IS", "ICELAND"}, {"IT", "ITALY"}, {"JP", "JAPAN"}, {"KE", "KENYA"},
    {"KR", "SOUTH KOREA"}, {"LU", "LUXEMBOURG"}, {"MX", "MEXICO"}, {"MY", "MALAYSIA"},
    {"NG", "NIGERIA"}, {"NL", "NETHERLANDS"}, {"NO", "NORWAY"}, {"NZ", "NEW ZEALAND"},
    {"PE", "PERU"}, {"PH", "PHILIPPINES"}, {"PK", "PAKISTAN"}, {"PL", "POLAND"},
    {"PT", "PORTUGAL"}, {"RO", "ROMANIA"}, {"RU", "RUSSIA"}, {"SA", "SAUDI ARABIA"},
    {"SE", "SWEDEN"}, {"SG", "SINGAPORE"}, {"SK", "SLOVAKIA"}, {"TH", "THAILAND"},
    {"TR", "TURKEY"}, {"TW", "TAIWAN"}, {"UA", "UKRAINE"}, {"US", "UNITED STATES"},
    {"VE", "VENEZUELA"}, {"VN", "VIETNAM"}, {"ZA", "SOUTH AFRICA"},
};

constexpr Name LANGUAGES[] = {
    {"ar", "ARABIC"}, {"bg", "BULGARIAN"}, {"bn", "BENGALI"}, {"ca", "CATALAN"},
    {"cs", "CZECH"}, {"da", "DANISH"}, {"de", "GERMAN"}, {"el", "GREEK"},
    {"en", "ENGLISH"}, {"es", "SPANISH"}, {"et", "ESTONIAN"}, {"eu", "BASQUE"},
    {"fa", "PERSIAN"}, {"fi", "FINNISH"}, {"fr", "FRENCH"}, {"gl", "GALICIAN"},
    {"he", "HEBREW"}, {"hi", "HINDI"}, {"hr", "CROATIAN"}, {"hu", "HUNGARIAN"},
    {"id", "INDONESIAN"}, {"is", "ICELANDIC"}, {"it", "ITALIAN"}, {"ja", "JAPANESE"},
    {"ko", "KOREAN"}, {"lt", "LITHUANIAN"}, {"lv", "LATVIAN"}, {"ms", "MALAY"},
    {"nb", "NORWEGIAN"}, {"nl", "DUTCH"}, {"nn", "NORWEGIAN"}, {"no", "NORWEGIAN"},
    {"pl", "POLISH"}, {"pt", "PORTUGUESE"}, {"ro", "ROMANIAN"}, {"ru", "RUSSIAN"},
    {"sk", "SLOVAK"}, {"sl", "SLOVENIAN"}, {"sr", "SERBIAN"}, {"sv", "SWEDISH"},
    {"sw", "SWAHILI"}, {"th", "THAI"}, {"tr", "TURKISH"}, {"uk", "UKRAINIAN"},
    {"ur", "URDU"}, {"vi", "VIETNAMESE"}, {"zh", "CHINESE"},
};

// Linear search with an exact, case-sensitive match; null when the code is not in the table, so
// each caller supplies its own fallback. The result points at a string literal and stays valid for
// the whole run.
template <std::size_t N>
const char* Lookup(const Name (&table)[N], std::string_view code) {
    for (const Name& n : table) {
        if (code == n.code) return n.name;
    }
    return nullptr;
}

// These four work on ASCII alone, so the result does not depend on the C locale, and a negative
// char is simply not a letter or digit.
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ToUpper(c);
    return out;
}

// Gives an empty string for blank input. For "  ab\n" first is 2 and last is 3, so two characters
// are kept.
std::string Trim(std::string_view s) {
    const char* space = " \t\r\n\v\f";
    const std::size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(space);
    return std::string(s.substr(first, last - first + 1));
}

// Small system files only; a missing file reads as false.
bool ReadSmallFile(const std::string& path, std::string& out) {
    // At most 4096 bytes are read and the rest of a longer file is ignored. A shorter file sets
    // the end and fail bits, which is normal, so only the bad bit counts as failure; an empty file
    // gives true with empty text.
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    out.assign(buffer, static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

// An unset variable and an empty one both come back as "", which lets CurrentLocale skip either
// kind.
std::string GetEnv(const char* name) {
    if (g_sources.getEnv) return g_sources.getEnv(name);
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The locale that decides the language of messages, by POSIX precedence.
std::string CurrentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = GetEnv(name);
        if (!value.empty()) return value;
    }
    return {};
}

// A file that cannot be read and one that holds only white space end the same way, as UNKNOWN, so
// the result is never empty and can be cached.
std::string TrimmedOrUnknown(const std::string& path) {
    std::string text;
    if (ReadSmallFile(path, text)) text = Trim(text);
    return text.empty() ? DeviceInfoUtil::UNKNOWN : text;
}

// VALUE of KEY=VALUE in os-release: shell-like quoting, backslash escapes in quotes.
std::string OsReleaseValue(const std::string& text, std::string_view key) {
    // Walks the text line by line and returns at the first line that has the key. With key
    // VERSION_ID, the line VERSION_ID="12" has '=' at index 10, raw is "12" with its quotes, and
    // the loop yields 12.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        // The '=' must follow the key directly, or a search for VERSION would also accept a
        // VERSION_ID line. The size test comes first so that the index is in range.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=') continue;
        const std::string_view raw = std::string_view(line).substr(key.size() + 1);
        // An unquoted value runs to the end of the trimmed line and is returned as it stands,
        // backslashes included.
        if (raw.empty() || (raw.front() != '"' && raw.front() != '\'')) return std::string(raw);
        const char quote = raw.front();
        std::string value;
        for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
            // Only double quotes give the backslash a meaning, as in a shell. Stepping over it
            // also keeps an escaped quote from ending the loop.
            if (raw[i] == '\\' && quote == '"' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        return value;
    }
    return {};
}

// Two digits per byte, high half first: 0xaf gives "af". The bytes are unsigned, so the shift
// cannot produce a negative index.
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    return out;
}

std::string RandomHex(std::size_t bytes) {
    std::random_device device;  // the kernel's random source on Linux
    std::string raw(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) raw[i] = static_cast<char>(device() & 0xff);
    return Hex(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
}

// Accepts exactly what RandomHex writes for SALT_BYTES: 64 digits, lower case only. A file cut
// short or edited to upper case fails and is replaced.
bool IsSalt(const std::string& text) {
    if (text.size() != SALT_BYTES * 2) return false;
    for (char c : text) {
        if (!IsAsciiDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

// The installation's salt, made on first use. Another process may make it at the same
// moment, so a new salt is linked into place only if none is there yet, and the one
// that won is used. Empty with the reason in error when it cannot be kept.
std::string LoadOrCreateSalt(const std::string& folder, std::string& error) {
    if (folder.empty()) {
        error = "no data folder";
        return {};
    }
    const std::string path = folder + "/" + DeviceInfoUtil::SALT_FILE_NAME;
    std::string text;
    const bool exists = ReadSmallFile(path, text);
    if (exists) {
        // The file is written with a newline at its end, which must go before the length test.
        text = Trim(text);
        if (IsSalt(text)) return text;
        Log::Error("DeviceInfoUtil: '%s' is not a salt; making a new one (the device id changes)", path.c_str());
    }
    if (!DataFolder::Ensure(folder, &error)) return {};

    const std::string salt = RandomHex(SALT_BYTES);
    // The process id in the name keeps two processes that start together from writing the same
    // temporary file.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << salt << '\n';
        // Closing flushes the buffer, so a full disk shows up in the stream state tested next,
        // before the file is put in place.
        out.close();
        if (!out) {
            error = "cannot write '" + temp + "'";
            ::unlink(temp.c_str());
            return {};
        }
    }
    // A bad salt file is replaced; otherwise a salt that another process linked first wins.
    int rc = exists ? std::rename(temp.c_str(), path.c_str()) : ::link(temp.c_str(), path.c_str());
    // Saved at once, because the unlink further down can overwrite errno. After a successful link,
    // that unlink removes the spare name; after a rename there is nothing left for it to remove.
    int linkErrno = errno;
    // File systems without hard links (a browser's, FAT) can only rename; the race that
    // linking guards against needs a second process, which they do not have either.
    if (rc != 0 && !exists && (linkErrno == EMLINK || linkErrno == EPERM || linkErrno == ENOSYS || linkErrno == EOPNOTSUPP)) {
        rc = std::rename(temp.c_str(), path.c_str());
        linkErrno = errno;
    }
    ::unlink(temp.c_str());
    if (rc == 0) return salt;
    // Losing the race is no error: the other process's salt is read back, so both derive the same
    // id.
    if (!exists && linkErrno == EEXIST && ReadSmallFile(path, text) && IsSalt(Trim(text))) return Trim(text);
    error = "cannot create '" + path + "': " + std::strerror(linkErrno);
    return {};
}

}  // namespace

// "en_US.UTF-8" gives "US" and "UNITED STATES"; "C.UTF-8" gives "ENGLISH" twice; "es_419" gives
// "419" twice, as the table has no such row.
DeviceInfoUtil::LocaleCountry DeviceInfoUtil::ParseLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t cut = locale.find_first_of(".@");
    // The codeset and modifier go first, so that "C.UTF-8" is recognised as C below. With neither
    // present, cut is npos and the whole name is kept.
    std::string_view name = locale.substr(0, cut);
    if (name == "C" || name == "POSIX") name = "en";  // the C locale speaks English and has no territory

    const std::size_t sep = name.find_first_of("_-");
    const std::string_view language = name.substr(0, sep);
    const std::string_view territory = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);

    LocaleCountry out;
    // An unset locale arrives as an empty string and leaves here with both fields empty.
    if (language.size() < 2 || language.size() > 3) return out;
    for (char c : language) {
        if (!IsAsciiAlpha(c)) return out;
    }
    // Two letters or three digits count as a territory. Anything else, such as the "Hant_TW" of
    // "zh_Hant_TW", is passed over and the language decides, here "CHINESE".
    const bool letters = territory.size() == 2 && IsAsciiAlpha(territory[0]) && IsAsciiAlpha(territory[1]);
    const bool region = territory.size() == 3 && IsAsciiDigit(territory[0]) && IsAsciiDigit(territory[1]) &&
                        IsAsciiDigit(territory[2]);
    if (letters || region) {
        out.country = Upper(territory);
        const char* display = Lookup(TERRITORIES, out.country);
        out.displayCountry = display ? display : out.country;
        return out;
    }
    std::string code(language);
    for (char& c : code) c = ToLower(c);
    const char* languageName = Lookup(LANGUAGES, code);
    // A language outside the table is shown by its own code in upper case.
    out.country = languageName ? languageName : Upper(code);
    out.displayCountry = out.country;
    return out;
}

const std::string& DeviceInfoUtil::GetCountry() {
    if (mCountry.empty()) mCountry = ParseLocale(CurrentLocale()).country;
    return mCountry;
}

const std::string& DeviceInfoUtil::GetDisplayCountry() {
    if (mCountry.empty()) mCountry = ParseLocale(CurrentLocale()).displayCountry;
    return mCountry;
}

const std::string& DeviceInfoUtil::GetOsVersion() {
    if (mOsVersion.empty()) {
        std::string text;
        // The first readable file settles it, even if it has no VERSION_ID; the second is tried
        // only when the first cannot be read.
        for (const std::string& file : g_sources.osReleaseFiles) {
            if (ReadSmallFile(file, text)) break;
            text.clear();
        }
        mOsVersion = Trim(OsReleaseValue(text, "VERSION_ID"));
        // Caching the placeholder, not an empty string, keeps later calls from opening the files
        // again.
        if (mOsVersion.empty()) mOsVersion = UNKNOWN;
    }
    return mOsVersion;
}

const std::string& DeviceInfoUtil::GetDeviceBrand() {
    if (mDeviceBrand.empty()) mDeviceBrand = TrimmedOrUnknown(g_sources.vendorFile);
    return mDeviceBrand;
}

const std::string& DeviceInfoUtil::GetDeviceModel() {
    if (mDeviceModel.empty()) mDeviceModel = TrimmedOrUnknown(g_sources.productFile);
    return mDeviceModel;
}

namespace {

// Reads the salt and the machine id: files, so once per run.
std::string ReadDeviceId() {
    const std::string folder = g_sources.dataFolder.empty() ? DataFolder::Path() : g_sources.dataFolder;
    std::string error;
    const std::string salt = LoadOrCreateSalt(folder, error);
    if (salt.empty()) {
        // Static, so the id stays the same for the rest of the run even when the caches are
        // cleared and this runs again.
        static const std::string runId = RandomHex(ID_BYTES);
        static bool logged = false;
        if (!logged) {
            Log::Error("DeviceInfoUtil: cannot keep a device id salt (%s); using an id for this run only",
                       error.c_str());
            logged = true;
        }
        return runId;
    }
    // Without a machine id the salt alone still tells installations apart.
    std::string machineId;
    if (ReadSmallFile(g_sources.machineIdFile, machineId)) machineId = Trim(machineId);

    hmac_sha256_ctx ctx;
    // The key is the salt's 64 hex characters as text, not the 32 bytes they stand for. Decoding
    // them first would change the id of every existing installation.
    hmac_sha256_set_key(&ctx, salt.size(), reinterpret_cast<const std::uint8_t*>(salt.data()));
    hmac_sha256_update(&ctx, ID_CONTEXT.size(), reinterpret_cast<const std::uint8_t*>(ID_CONTEXT.data()));
    hmac_sha256_update(&ctx, machineId.size(), reinterpret_cast<const std::uint8_t*>(machineId.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&ctx, sizeof digest, digest);
    // Keeps the first 16 of the digest's 32 bytes, which gives 32 hex digits.
    return Hex(digest, ID_BYTES);
}

}  // namespace

const std::string& DeviceInfoUtil::GetDeviceId() {
    if (mDeviceId.empty()) mDeviceId = ReadDeviceId();
    return mDeviceId;
}

void DeviceInfoUtil::SetSources(DeviceFactSources sources) {
    g_sources = std::move(sources);
    // Without this the getters would go on returning facts from the previous sources.
    ClearCaches();
}

void DeviceInfoUtil::ResetSources() { SetSources(DeviceFactSources{}); }

void DeviceInfoUtil::ClearCaches() {
    mCountry.clear();
    mOsVersion.clear();
    mDeviceBrand.clear();
    mDeviceModel.clear();
    mDeviceId.clear();
}
