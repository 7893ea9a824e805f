// SPDX-License-Identifier: MIT
// The table as a reader other than its writer sees it (openpyxl, through read_workbook.py), and
// what it must hold: each CSV field in its cell.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::test {

// The workbook at `path`, its first sheet's keys at the top, as read_workbook.py prints it; null
// when the reader refuses the file.
[[nodiscard]] nlohmann::json readWorkbook(const std::string& path);
// The same for each of `paths`, read by one start of the reader.
[[nodiscard]] std::vector<nlohmann::json> readWorkbooks(const std::vector<std::string>& paths);

// The entries of the zip archive at `path` as Python's zipfile reads them, CRCs checked: pairs of
// name and bytes; null when the reader refuses the archive.
[[nodiscard]] nlohmann::json readZip(const std::string& path);

// The text of the workbook at `path` as a spreadsheet prints it: LibreOffice (each sheet on a page
// of its own, so that no chart is split) or Gnumeric, into a PDF whose text pdftotext reads in the
// order it was drawn. Nothing where the reader, or pdftotext, is not installed or fails.
enum class Printer { LibreOffice, Gnumeric };
[[nodiscard]] std::optional<std::string> printedText(const std::string& path, Printer printer);

// The records of a CSV file as the writer quotes them: ';' between fields, '"' around a field with
// inner quotes doubled, a line feed after each record.
[[nodiscard]] std::vector<std::vector<std::string>> csvRecords(const std::string& csv);

// A field as a cell's text shows it, uncut: each byte that is not UTF-8, and U+FFFE and U+FFFF, as
// U+FFFD.
[[nodiscard]] std::string shownText(std::string_view field);

// Every cell of the workbook holds what its CSV field holds: the same text (or, where the field is
// longer than a cell holds, its start), the same number (with a point for the comma, and without
// the points that group thousands), the same date, or nothing.
void expectWorkbookHoldsTheCsv(const nlohmann::json& book, const std::string& csv);

}  // namespace kavri::test
