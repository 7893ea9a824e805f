// SPDX-License-Identifier: MIT
// The reader's parse against the html5lib tree-construction tests (the WebKit copy that Debian's
// golang-golang-x-net-dev ships): every document test with scripting on, its tree written out as
// the tests write theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pages/page.h"

namespace kavri {
namespace {

struct TreeTest {
    std::string name;  // "<file>:<number in the file>"
    std::string data;
    std::string document;
    bool fragment = false;
    bool scriptingOff = false;
};

std::vector<TreeTest> readTests(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<TreeTest> tests;
    std::vector<std::string> section;
    std::string heading;
    const auto finish = [&] {
        if (tests.empty()) return;
        TreeTest& test = tests.back();
        if (heading == "#data") {
            for (std::size_t i = 0; i < section.size(); ++i) test.data += (i > 0 ? "\n" : "") + section[i];
        } else if (heading == "#document") {
            if (!section.empty() && section.back().empty()) section.pop_back();  // the blank line between tests
            for (const std::string& line : section) test.document += line + "\n";
        }
        section.clear();
    };
    for (std::string line; std::getline(in, line);) {
        static const char* const kHeadings[] = {"#data",       "#errors",    "#new-errors", "#document-fragment",
                                                "#script-off", "#script-on", "#document"};
        if (std::find(std::begin(kHeadings), std::end(kHeadings), line) == std::end(kHeadings)) {
            section.push_back(line);
            continue;
        }
        finish();
        heading = line;
        if (line == "#data") {
            tests.emplace_back();
            tests.back().name = file.filename().string() + ":" + std::to_string(tests.size());
        }
        if (line == "#document-fragment") tests.back().fragment = true;
        if (line == "#script-off") tests.back().scriptingOff = true;
    }
    finish();
    return tests;
}

// The documents whose tree the reader does not build as the tests do, and why. None of them can
// move text into a table cell, out of one or within one.
const std::map<std::string, std::string> kExpectedFailures = {
    {"blocks.dat:13", "gumbo does not know dialog, which closes an open p: the p's text stays where it is"},
    {"blocks.dat:14", "gumbo does not know dialog: its end tag does not close the p inside it"},
    {"menuitem-element.dat:10",
     "gumbo closes the innermost element it does not know at the end tag of any other such element"},
    {"tests16.dat:84", "noscript in the head: gumbo moves its raw text into the body, before all else there"},
    {"tests16.dat:86", "noscript in the head: gumbo moves its raw text into the body, before all else there"},
    {"tests16.dat:88", "noscript in the head: gumbo moves its raw text into the body, before all else there"},
    {"tests16.dat:181", "noscript in the head: gumbo moves its raw text into the body, before all else there"},
    {"tests16.dat:183", "noscript in the head: gumbo moves its raw text into the body, before all else there"},
    {"tests16.dat:185", "noscript in the head: gumbo moves its raw text into the body, before all else there"},
    {"tests5.dat:16", "noscript in the head: gumbo moves its raw text into the body, before all else there"},
};

TEST(Html5libTreeConstruction, TheReaderBuildsEveryDocumentButTheListedOnes) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRI_HTML5LIB_TESTS)) {
        if (entry.path().extension() == ".dat") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int documents = 0;
    int passed = 0;
    int scriptingOff = 0;
    for (const auto& file : files) {
        for (const TreeTest& test : readTests(file)) {
            if (test.fragment) continue;
            if (test.scriptingOff) {
                ++scriptingOff;
                continue;
            }
            ++documents;
            const std::string tree = Page::parse(test.data).treeDump();
            const bool expectedToFail = kExpectedFailures.count(test.name) > 0;
            if (tree == test.document) {
                ++passed;
                EXPECT_FALSE(expectedToFail) << test.name << " is built right now: take it off the list";
            } else {
                EXPECT_TRUE(expectedToFail) << test.name << "\n"
                                            << test.data << "\nexpected:\n"
                                            << test.document << "built:\n"
                                            << tree;
            }
        }
    }
    std::cout << "html5lib tree construction: " << passed << " of " << documents << " documents with scripting on; "
              << scriptingOff << " that assume scripting off not run\n";
}

}  // namespace
}  // namespace kavri
