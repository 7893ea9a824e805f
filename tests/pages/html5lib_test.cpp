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
#include "pages/tree_dump.h"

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

// The documents whose tree the reader does not build as the tests do, and why: all of them tests
// older than the living standard that the parser follows. None of them moves text into a table
// cell, out of one or within one (in the two with a cell, its text is "foobarbaz" either way).
const std::string kRelaxedSelect =
    "the relaxed select of the living standard keeps the elements inside a select; the test predates it";
const std::string kProcessingInstruction =
    "<? starts a processing instruction by the living standard, no bogus comment; the test predates it";
const std::map<std::string, std::string> kExpectedFailures = {
    {"html5test-com.dat:12", kProcessingInstruction},
    {"menuitem-element.dat:14", kRelaxedSelect},
    {"tests1.dat:30", kRelaxedSelect},
    {"tests1.dat:40", kProcessingInstruction},
    {"tests1.dat:44", kProcessingInstruction},
    {"tests1.dat:47", kProcessingInstruction},
    {"tests1.dat:102", kRelaxedSelect},
    {"tests10.dat:4", kRelaxedSelect},
    {"tests10.dat:5", kRelaxedSelect},
    {"tests10.dat:17", kRelaxedSelect},
    {"tests10.dat:18", kRelaxedSelect},
    {"tests18.dat:14", kRelaxedSelect},
    {"tests18.dat:15", kRelaxedSelect},
    {"tests7.dat:31", kRelaxedSelect},
    {"tests9.dat:5", kRelaxedSelect},
    {"tests9.dat:6", kRelaxedSelect},
    {"tests9.dat:18", kRelaxedSelect},
    {"tests9.dat:19", kRelaxedSelect},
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
            const std::string tree = treeDump(Page::parse(test.data));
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
