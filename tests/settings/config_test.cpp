// SPDX-License-Identifier: MIT
#include "settings/config_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kavri {
namespace {

// Puts exact bytes into a config file in a temporary folder and checks the record readConfigFile
// makes of them, then checks the text writeConfigFile produces, byte for byte. Content that is not
// a valid JSON object gives an empty record, while a single value of the wrong type only leaves
// its own field as it was. The password passes one way: it is read from a file that has one, but
// written as an empty string.
class ConfigFile : public ::testing::Test {
protected:
    std::string path() const { return (dir.path() / "config.json").string(); }
    // Goes through a real file, so broken UTF-8 and a byte-order mark reach the reader as they
    // would from disk.
    Config read(const std::string& content) {
        test::writeFile(path(), content);
        return readConfigFile(path());
    }
    test::TempDir dir;
};

TEST_F(ConfigFile, ReadsWhatItCanAndNothingElse) {
    struct Case {
        const char* name;
        std::string content;
        Config expected;
    };
    // Keys match without regard to case, and members apply in file order, so "a", "b", "c" under
    // three spellings end as "c". The folding goes beyond ASCII: C5 BF is the long s, which counts
    // as an s. That literal is split because the hex escape would otherwise swallow the following
    // "e". A byte that is no UTF-8 and a lone surrogate each become U+FFFD (EF BF BD). 1e400 is
    // valid JSON and spoils nothing, whereas 01 breaks the grammar and empties the record.
    const Case cases[] = {
        {"plain", R"({"username": "anna", "password": "", "save_password": true})", {"anna", "", true}},
        {"a password from an older file",
         R"({"username":"anna","password":"alt","save_password":true})",
         {"anna", "alt", true}},
        {"invalid JSON", R"({"username": "anna",)", {}},
        {"a top-level array", R"([{"username": "anna"}])", {}},
        {"a top-level string", R"("anna")", {}},
        {"capital keys", R"({"USERNAME": "anna", "Save_Password": true})", {"anna", "", true}},
        {"keys folded beyond ASCII",
         "{\"u\xC5\xBF"
         "ername\": \"anna\"}",
         {"anna", "", false}},
        {"the later duplicate wins", R"({"Username": "a", "username": "b", "USERNAME": "c"})", {"c", "", false}},
        {"an exact key wins over case only in order",
         R"({"username": "exact", "UserName": "later"})",
         {"later", "", false}},
        {"a number for username", R"({"username": 5, "save_password": true})", {"", "", true}},
        {"null and wrong types", R"({"username": null, "password": [1], "save_password": "true"})", {}},
        {"a wrong type keeps an earlier value", R"({"username": "anna", "username": {"x": 1}})", {"anna", "", false}},
        {"unknown keys and nesting", R"({"other": {"username": "no"}, "username": "anna"})", {"anna", "", false}},
        {"escapes", R"({"username": "a\u0026b\u00e4\n"})", {"a&b\xC3\xA4\n", "", false}},
        {"invalid UTF-8 in a string", "{\"username\": \"M\xFCller\"}", {"M\xEF\xBF\xBDller", "", false}},
        {"empty file", "", {}},
        {"a number beyond the range of a double",
         R"({"username":"max","save_password":true,"x":1e400})",
         {"max", "", true}},
        {"numbers of every form", R"({"a":[-0,0.5e-3,12E+2,-7], "username":"max"})", {"max", "", false}},
        {"a number with a leading zero is no JSON", R"({"username":"max","x":01})", {}},
        {"a lone high surrogate escape", R"({"username":"max\ud800"})", {"max\xEF\xBF\xBD", "", false}},
        {"a lone low surrogate escape", R"({"username":"\uDC00x"})", {"\xEF\xBF\xBDx", "", false}},
        {"a surrogate pair", R"({"username":"\ud83d\ude00"})", {"\xF0\x9F\x98\x80", "", false}},
        {"an escaped quote and digits in a string", R"({"username":"a\"1e400"})", {"a\"1e400", "", false}},
        {"a byte-order mark first", "\xEF\xBB\xBF{\"username\": \"max\"}", {}},
    };
    for (const Case& c : cases) {
        const Config conf = read(c.content);
        EXPECT_EQ(conf.Username, c.expected.Username) << c.name;
        EXPECT_EQ(conf.Password, c.expected.Password) << c.name;
        EXPECT_EQ(conf.SavePassword, c.expected.SavePassword) << c.name;
    }
}

TEST_F(ConfigFile, AMissingOrUnreadableFileGivesAnEmptyRecord) {
    // Nothing has been written yet, so this is the missing file.
    EXPECT_EQ(readConfigFile(path()).Username, "");
    std::filesystem::create_directory(path());  // a folder where the file should be
    EXPECT_EQ(readConfigFile(path()).Username, "");
}

TEST_F(ConfigFile, WritesTheExactTextWithAnEmptyPassword) {
    const std::pair<Config, std::string> cases[] = {
        {{"anna", "geheim", true}, "{\n  \"username\": \"anna\",\n  \"password\": \"\",\n  \"save_password\": true\n}"},
        {{"a&b<c>\"d\\e", "", false},
         "{\n  \"username\": \"a\\u0026b\\u003cc\\u003e\\\"d\\\\e\",\n  \"password\": \"\",\n  \"save_password\": "
         "false\n}"},
        {{"J\xC3\xBCrgen \xE2\x80\xA8\xE2\x80\xA9", "", false},
         "{\n  \"username\": \"J\xC3\xBCrgen \\u2028\\u2029\",\n  \"password\": \"\",\n  \"save_password\": false\n}"},
        {{std::string("\b\f\n\r\t\x01\x1F\x7F", 8), "", false},
         "{\n  \"username\": \"\\b\\f\\n\\r\\t\\u0001\\u001f\x7F\",\n  \"password\": \"\",\n  \"save_password\": "
         "false\n}"},
        {{"M\xFCller\xE2\x82", "", false},
         "{\n  \"username\": \"M\\ufffdller\\ufffd\\ufffd\",\n  \"password\": \"\",\n  \"save_password\": false\n}"},
    };
    for (const auto& [conf, expected] : cases) {
        // All cases share one path, and the third text is shorter than the second, so leftovers of
        // an earlier text would show.
        writeConfigFile(conf, path());
        EXPECT_EQ(test::readFile(path()), expected);
    }
}

TEST_F(ConfigFile, WritesWithMode0644AndReadsBackWhatItWrote) {
    // With the usual mask of 022, a file created as 0666 would also end up as 0644; with no mask
    // the bits must come from the writer itself.
    const mode_t previous = umask(0);
    writeConfigFile({"a&b \"x\" <\xC3\xA4>\t", "secret", true}, path());
    // Restored before the first ASSERT, which could leave the test early, because the mask belongs
    // to the whole process.
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    const Config back = readConfigFile(path());
    EXPECT_EQ(back.Username, "a&b \"x\" <\xC3\xA4>\t");
    EXPECT_EQ(back.Password, "");
    EXPECT_TRUE(back.SavePassword);
}

}  // namespace
}  // namespace kavri
