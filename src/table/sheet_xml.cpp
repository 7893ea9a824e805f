// SPDX-License-Identifier: MIT
#include "table/sheet_xml.h"

#include <optional>

namespace kavri {

namespace {

// The style attribute of each style, as a cell carries it; none for the plain one.
constexpr std::string_view kStyleAttributes[] = {"",         " s=\"1\"", " s=\"2\"", " s=\"3\"", " s=\"4\"",
                                                 " s=\"5\"", " s=\"6\"", " s=\"7\"", " s=\"8\""};

// Leaves the start tag open, without its ">", so that a caller can still add an attribute, as
// appendTextCell() does with its type. The style's value is the index into kStyleAttributes, so
// that array must keep the order and the length of the enum Style.
void appendCellStart(std::string& out, char column, std::string_view row, Style style) {
    out += "<c r=\"";
    out += column;
    out += row;
    out += '"';
    out += kStyleAttributes[static_cast<std::size_t>(style)];
}

// Whether a cell's text keeps its white space only when told to: it starts or ends with some.
bool hasEdgeSpace(std::string_view text) {
    // `text` must hold at least one character, since front() and back() of an empty view are
    // undefined. A carriage return is not asked for here, because appendSheetText() writes it as
    // an escape and not as white space.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    return isSpace(text.front()) || isSpace(text.back());
}

}  // namespace

void beginRow(std::string& out, std::string_view row) {
    out += "<row r=\"";
    out += row;
    out += "\">";
}

void beginRow(std::string& out, std::string_view row, Style style) {
    out += "<row r=\"";
    out += row;
    out += '"';
    out += kStyleAttributes[static_cast<std::size_t>(style)];
    // Without customFormat a reader ignores the row's own style, and the cells that have no
    // element of their own would stay unfilled.
    out += " customFormat=\"1\">";
}

void endRow(std::string& out) { out += "</row>"; }

void appendNumberCell(std::string& out, char column, std::string_view row, std::string_view number, Style style) {
    appendCellStart(out, column, row, style);
    out += "><v>";
    out += number;
    out += "</v></c>";
}

void appendSerialCell(std::string& out, char column, std::string_view row, std::int64_t serial, Style style) {
    appendNumberCell(out, column, row, std::to_string(serial), style);
}

bool appendTextCell(std::string& out, char column, std::string_view row, std::string_view text, Style style) {
    appendCellStart(out, column, row, style);
    out += " t=\"inlineStr\"><is>";
    // The test for an empty text must come first, as it keeps hasEdgeSpace() from reading a
    // character that is not there.
    out += !text.empty() && hasEdgeSpace(text) ? "<t xml:space=\"preserve\">" : "<t>";
    const bool cut = appendSheetText(out, text);
    out += "</t></is></c>";
    return cut;
}

bool appendFieldCell(std::string& out, char column, std::string_view row, CellKind kind, std::string_view field,
                     const FieldStyles& styles) {
    // The kind is only what the column allows: a field that gives no serial leaves this block and
    // ends as text below.
    if (kind == CellKind::Date) {
        if (const std::optional<std::int64_t> serial = sheetDateSerial(field)) {
            appendSerialCell(out, column, row, *serial, styles.date);
            return false;
        }
    }
    if (kind == CellKind::Quantity || kind == CellKind::Amount) {
        std::string number;
        // On false nothing was appended, so the field goes on to the text cell unchanged.
        if (appendSheetNumber(number, kind, field)) {
            appendNumberCell(out, column, row, number, kind == CellKind::Amount ? styles.amount : styles.plain);
            return false;
        }
    }
    return appendTextCell(out, column, row, field, styles.plain);
}

std::size_t appendUnitsCell(std::string& out, char column, std::string_view row, SheetUnits units, int decimals,
                            Style numberStyle, Style textStyle) {
    std::string value;
    if (!appendSheetUnits(value, units, decimals)) {
        appendTextCell(out, column, row, value, textStyle);
        // The text is shown as it is written, without points between groups, so its length is
        // already the width.
        return value.size();
    }
    appendNumberCell(out, column, row, value, numberStyle);
    if (decimals == 0) return value.size();
    // "-1234.56" is shown "-1.234,56": a point between each group of three digits.
    const std::size_t digits = value.find('.') - (value.starts_with('-') ? 1 : 0);
    // For "-1234.56" the point is at index 5, less one for the sign gives 4 digits, and (4 - 1) /
    // 3 adds one point to the 8 characters: 9, as in "-1.234,56". Three digits add none.
    return value.size() + (digits - 1) / 3;
}

std::string cellRange(char firstColumn, std::uint32_t firstRow, char lastColumn, std::uint32_t lastRow, bool absolute) {
    // A std::string even when empty, so that each + below joins text; a plain literal plus a char
    // would be pointer arithmetic.
    const std::string dollar = absolute ? "$" : "";
    return dollar + firstColumn + dollar + std::to_string(firstRow) + ":" + dollar + lastColumn + dollar +
           std::to_string(lastRow);
}

}  // namespace kavri
