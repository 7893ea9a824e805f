// SPDX-License-Identifier: MIT
#include "support/read_workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/unicode.h"

namespace kavri::test {

namespace {

// What the Python script `script` prints of the files at `paths`, as JSON.
nlohmann::json readWith(const char* script, const std::vector<std::string>& paths) {
    // The shell splits this command, so each path is put in single quotes and must hold none
    // itself.
    std::string command = "'" + std::string(script) + "'";
    for (const std::string& path : paths) command += " '" + path + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> reader(popen(command.c_str(), "r"), pclose);
    std::string json;
    char buffer[4096];
    for (std::size_t n; reader && (n = fread(buffer, 1, sizeof buffer, reader.get())) > 0;) json.append(buffer, n);
    // A script that could not start or printed nothing gives a JSON null, which callers can test
    // for, where parsing an empty text would throw.
    return nlohmann::json::parse(json.empty() ? "null" : json);
}

// Whether `command` ran and ended well, its output thrown away.
bool ran(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

}  // namespace

std::optional<std::string> printedText(const std::string& path, Printer printer) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path() / "printed";
    const std::filesystem::path pdf = folder / (std::filesystem::path(path).stem().string() + ".pdf");
    // Cleared first, so that a PDF left by an earlier call cannot pass for this one's.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string quotedPath = "'" + path + "'";
    // LibreOffice names its output after the input's stem, which is why `pdf` is built that way.
    // It gets a profile of its own in the folder, so the user's settings or a running instance do
    // not play in.
    const std::string command =
        printer == Printer::LibreOffice
            ? "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                  " --headless --convert-to 'pdf:calc_pdf_Export:{\"SinglePageSheets\":{\"type\":\"boolean\","
                  "\"value\":\"true\"}}' --outdir '" +
                  folder.string() + "' " + quotedPath
            : "ssconvert " + quotedPath + " '" + pdf.string() + "'";
    // A missing tool and a failed conversion both give nullopt, as does a PDF without text below.
    if (!ran("command -v pdftotext") || !ran(command)) return std::nullopt;
    const std::unique_ptr<FILE, int (*)(FILE*)> reader(popen(("pdftotext -raw '" + pdf.string() + "' -").c_str(), "r"),
                                                       pclose);
    std::string text;
    char buffer[4096];
    for (std::size_t n; reader && (n = fread(buffer, 1, sizeof buffer, reader.get())) > 0;) text.append(buffer, n);
    if (text.empty()) return std::nullopt;
    return text;
}

// Indexing is sound even when the reader fails, as readWorkbooks returns one entry for each path,
// null if need be.
nlohmann::json readWorkbook(const std::string& path) { return readWorkbooks({path})[0]; }

std::vector<nlohmann::json> readWorkbooks(const std::vector<std::string>& paths) {
    const nlohmann::json books = readWith(KAVRI_READ_WORKBOOK, paths);
    // With a different count the results could not be matched to their paths, so every book is
    // given as null.
    if (!books.is_array() || books.size() != paths.size()) return std::vector<nlohmann::json>(paths.size());
    return books.get<std::vector<nlohmann::json>>();
}

nlohmann::json readZip(const std::string& path) { return readWith(KAVRI_READ_ZIP, {path}); }

std::vector<std::vector<std::string>> csvRecords(const std::string& csv) {
    // Starts with one record of one empty field, so back().back() exists from the first character
    // on.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        // Must come before the test for a single quote, which would end the quoted part: "a""b" in
        // quotes reads as a"b. Separators and line feeds inside quotes fall through to the last
        // branch as text.
        if (quoted && c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
            records.back().back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ';') {
            records.back().emplace_back();
        } else if (!quoted && c == '\n') {
            records.emplace_back(1);
        } else {
            records.back().back() += c;
        }
    }
    // Each line feed opens a new record, so the last one leaves an empty record behind. The text
    // must therefore end in a line feed, or its last real record would be dropped.
    records.pop_back();  // after the last line feed
    return records;
}

std::string shownText(std::string_view field) {
    std::string text;
    while (!field.empty()) {
        const auto decoded = decodeUtf8(field);
        // A byte that does not decode is taken alone, so the loop moves on and each such byte
        // shows as one U+FFFD. A noncharacter U+FFFE is removed with all its three bytes and shows
        // as one.
        const std::size_t length = decoded ? decoded->length : 1;
        const bool shown = decoded && decoded->codePoint != 0xFFFE && decoded->codePoint != 0xFFFF;
        text += shown ? std::string(field.substr(0, length)) : "\xEF\xBF\xBD";
        field.remove_prefix(length);
    }
    return text;
}

void expectWorkbookHoldsTheCsv(const nlohmann::json& book, const std::string& csv) {
    ASSERT_TRUE(book.is_object()) << "the reader refused the workbook";
    const auto records = csvRecords(csv);
    ASSERT_EQ(book["rows"].size(), records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& row = book["rows"][r];
        ASSERT_EQ(records[r].size(), 13u);
        for (std::size_t c = 0; c < 13; ++c) {
            const std::string& field = records[r][c];
            // Each cell is a pair of kind and value. A row may end before column 13, and the cells
            // it lacks count as empty.
            const std::string kind = c < row.size() ? row[c][0].get<std::string>() : "empty";
            const std::string value = c < row.size() ? row[c][1].get<std::string>() : "";
            const std::string where = "row " + std::to_string(r) + ", column " + std::to_string(c);
            if (kind == "number") {
                std::string decimal;
                // Turns the German form into one that stod reads: "1.234,56" becomes "1234.56".
                // Comparing as numbers lets the two texts differ in form, such as in trailing
                // zeros.
                for (const char digit : field) {
                    if (digit != '.') decimal += digit == ',' ? '.' : digit;
                }
                EXPECT_EQ(std::stod(value), std::stod(decimal)) << where << ": " << field;
            } else if (kind == "empty") {
                EXPECT_EQ(field, "") << where;
            } else if (kind == "text") {
                const std::string shown = shownText(field);
                // A shorter value passes if the field begins with it, as a long text may be cut to
                // fit a cell.
                EXPECT_TRUE(value == shown || (value.size() < shown.size() && shown.starts_with(value)))
                    << where << ": " << value;
            } else {
                EXPECT_EQ(value, field) << where;
            }
        }
    }
}

}  // namespace kavri::test
