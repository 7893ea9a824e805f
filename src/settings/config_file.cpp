// SPDX-License-Identifier: MIT
#include "settings/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "common/ascii.h"
#include "common/fd_io.h"
#include "common/files.h"
#include "common/unicode.h"
#include "common/unique_fd.h"
#include "settings/json_input.h"

namespace kavri {

namespace {

// Reads the settings file into a Config and writes it back in a fixed layout. Reading first makes
// the text acceptable to the JSON reader, then lets TopLevelMembers collect the outermost members
// as the parser reports them, and only after a complete parse maps their keys to fields through
// fieldOf(). Nothing is taken from a text that breaks off halfway. Writing builds the whole text
// in memory, with its own string escaping, before the file is touched.
enum class Field { Username, Password, SavePassword };

// Equal under simple Unicode case folding, for a key against one of the ASCII field names: besides
// the ASCII letters only the long s (U+017F) and the Kelvin sign (U+212A) fold to one of them.
bool equalsFolded(std::string_view key, std::string_view name) {
    std::size_t at = 0;
    for (const char expected : name) {
        const auto decoded = decodeUtf8(key.substr(at));
        if (!decoded) return false;
        char32_t c = decoded->codePoint;
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c == 0x17F) c = 's';
        if (c == 0x212A) c = 'k';
        if (c != static_cast<char32_t>(expected)) return false;
        at += decoded->length;
    }
    // The key must be used up too: "username2" matches all 8 letters of the name but has 9 bytes,
    // so it is refused.
    return at == key.size();
}

std::optional<Field> fieldOf(std::string_view key) {
    static constexpr std::pair<std::string_view, Field> kFields[] = {
        {"username", Field::Username}, {"password", Field::Password}, {"save_password", Field::SavePassword}};
    for (const auto& [name, field] : kFields) {
        if (key == name) return field;
    }
    // The exact match has no priority between members: "username": "a" followed by "USERNAME": "b"
    // gives the same field twice, and readConfigFile() ends with "b".
    for (const auto& [name, field] : kFields) {
        if (equalsFolded(key, name)) return field;
    }
    return std::nullopt;
}

// Collects the members of the top-level object in document order, so that a later duplicate wins
// whatever letter case the two are written in.
class TopLevelMembers : public nlohmann::json_sax<nlohmann::json> {
public:
    using Value = std::variant<std::monostate, std::string, bool>;  // monostate: any other type
    std::vector<std::pair<std::string, Value>> members;
    bool isObject = false;

    bool null() override { return value({}); }
    bool boolean(bool flag) override { return value(flag); }
    bool number_integer(number_integer_t) override { return value({}); }
    bool number_unsigned(number_unsigned_t) override { return value({}); }
    bool number_float(number_float_t, const string_t&) override { return value({}); }
    bool string(string_t& text) override { return value(text); }
    bool binary(binary_t&) override { return value({}); }
    bool start_object(std::size_t) override {
        // Only an outermost object sets this. A text such as ["x"] parses well and even leaves a
        // member with an empty key, but readConfigFile() drops it because isObject is still false.
        if (depth_ == 0) isObject = true;
        // Must come before the depth goes up, as value() records at depth 1 only. {"username":
        // {"username": "x"}} thus gives one member without a usable value, and the inner "x", at
        // depth 2, is ignored.
        if (depth_ == 1) value({});
        ++depth_;
        return true;
    }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override {
        if (depth_ == 1) value({});
        ++depth_;
        return true;
    }
    bool end_array() override { return --depth_, true; }
    bool key(string_t& name) override {
        if (depth_ == 1) key_ = name;
        return true;
    }
    // Returning false makes sax_parse() report the failure as its result. Members collected before
    // the error remain here, so the caller must look at that result first.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool value(Value v) {
        if (depth_ == 1) members.emplace_back(key_, std::move(v));
        return true;
    }
    int depth_ = 0;
    std::string key_;
};

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decodeUtf8(text.substr(at));
        if (!decoded) {
            // One replacement for each undecodable byte. Moving on by a single byte lets a valid
            // character right after it be read normally.
            out += "\\ufffd";
            ++at;
            continue;
        }
        const char32_t c = decoded->codePoint;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0x2028: out += "\\u2028"; break;
            case 0x2029: out += "\\u2029"; break;
            default:
                if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                    out += "\\u00";
                    appendHexByte(out, c);
                } else {
                    out.append(text, at, decoded->length);
                }
        }
        at += decoded->length;
    }
    out += '"';
}

// The exact text of the settings file for `conf`, the password always empty.
std::string configFileText(const Config& conf) {
    std::string text = "{\n  \"username\": ";
    appendJsonString(text, conf.Username);
    text += ",\n  \"password\": \"\",\n  \"save_password\": ";
    text += conf.SavePassword ? "true" : "false";
    text += "\n}";
    return text;
}

}  // namespace

Config readConfigFile(const std::string& path) {
    Config conf;
    const std::optional<std::string> content = readWholeFile(path);
    // A byte-order mark is not part of a JSON text.
    if (!content || content->starts_with("\xEF\xBB\xBF")) return conf;
    TopLevelMembers sax;
    const std::string text = withinReaderLimits(replaceInvalidUtf8(*content));
    // Returns the defaults, not the members read so far.
    if (!nlohmann::json::sax_parse(text, &sax) || !sax.isObject) return conf;
    for (const auto& [key, value] : sax.members) {
        const auto field = fieldOf(key);
        if (!field) continue;
        if (*field == Field::SavePassword) {
            // After "save_password": true, a later "save_password": 1 is no bool, so get_if gives
            // null and the flag stays true.
            if (const bool* flag = std::get_if<bool>(&value)) conf.SavePassword = *flag;
        } else if (const std::string* string = std::get_if<std::string>(&value)) {
            (*field == Field::Username ? conf.Username : conf.Password) = *string;
        }
    }
    return conf;
}

void writeConfigFile(const Config& conf, const std::string& path) {
    // The mode applies only when the file is created; an existing file keeps its own.
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // Failures are not reported: the next start reads whatever the file holds.
    if (file.isOpen()) (void)writeAll(file.get(), configFileText(conf));
}

}  // namespace kavri
