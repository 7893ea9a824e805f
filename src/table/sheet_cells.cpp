// SPDX-License-Identifier: MIT
#include "table/sheet_cells.h"

#include <algorithm>
#include <array>

#include "common/ascii.h"
#include "common/date.h"
#include "common/unicode.h"
#include "record/record.h"

namespace kavri {

namespace {

// The columns by the header: number and date, five texts, five quantities, price and total.
constexpr std::array<CellKind, kRecordFieldCount> kColumnKinds = {
    CellKind::Text,     CellKind::Date,     CellKind::Text,     CellKind::Text,     CellKind::Text,
    CellKind::Text,     CellKind::Quantity, CellKind::Quantity, CellKind::Quantity, CellKind::Quantity,
    CellKind::Quantity, CellKind::Amount,   CellKind::Amount};

// The most significant digits that a cell's number (a double) holds exactly, and shows.
constexpr std::size_t kMaxSignificantDigits = 15;

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isAsciiDigit); }

// "1.234" or "12.345.678": one to three digits, then groups of a point and three digits.
bool isGroupedInteger(std::string_view text) {
    const std::size_t firstPoint = text.find('.');
    if (firstPoint == 0 || firstPoint > 3 || !allDigits(text.substr(0, firstPoint))) return false;
    for (std::size_t at = firstPoint; at < text.size(); at += 4) {
        if (text.size() - at < 4 || text[at] != '.' || !allDigits(text.substr(at + 1, 3))) return false;
    }
    return true;
}

// A number as a field writes it: its sign, its integer digits (perhaps grouped by points) and the
// digits after its comma.
struct NumberText {
    bool negative = false;
    std::string_view integer;
    std::string_view fraction;
};

std::size_t significantDigits(const NumberText& number) {
    std::size_t count = 0;
    for (const std::string_view digits : {number.integer, number.fraction}) {
        for (const char c : digits) {
            if (c != '.' && (count > 0 || c != '0')) ++count;
        }
    }
    return count;
}

std::optional<NumberText> numberText(CellKind kind, std::string_view field) {
    if (kind != CellKind::Quantity && kind != CellKind::Amount) return std::nullopt;
    NumberText number;
    if (field.starts_with('-')) {
        number.negative = true;
        field.remove_prefix(1);
    }
    const std::size_t comma = kind == CellKind::Amount ? field.find(',') : std::string_view::npos;
    if (comma == std::string_view::npos) {
        if (!allDigits(field)) return std::nullopt;
        number.integer = field;
    } else {
        // Points group the thousands only where a comma shows that they are no decimal point.
        number.integer = field.substr(0, comma);
        number.fraction = field.substr(comma + 1);
        if (!allDigits(number.fraction) || !(allDigits(number.integer) || isGroupedInteger(number.integer))) {
            return std::nullopt;
        }
    }
    if (significantDigits(number) > kMaxSignificantDigits) return std::nullopt;
    return number;
}

// Whether `text` starts with "_xHHHH_", which the format reads as the character HHHH.
bool startsWithFormatEscape(std::string_view text) {
    return text.size() >= 7 && text.starts_with("_x") && std::all_of(text.begin() + 2, text.begin() + 6, isHexDigit) &&
           text[6] == '_';
}

// An ASCII byte that goes into the sheet's XML as it is, and is one character of the cell.
bool isPlainByte(char c) { return c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '_'; }

// Appends the character that starts `field` as the sheet's XML holds it: markup escaped, what XML
// cannot hold in the format's escape or as U+FFFD; gives the bytes of the field it took.
std::size_t appendEscaped(std::string& out, std::string_view field) {
    const auto c = static_cast<unsigned char>(field.front());
    switch (c) {
        case '&': out += "&amp;"; return 1;
        case '<': out += "&lt;"; return 1;
        case '>': out += "&gt;"; return 1;
        case '_': out += startsWithFormatEscape(field) ? "_x005F_" : "_"; return 1;
        case '\t':
        case '\n': out += static_cast<char>(c); return 1;
        default: break;
    }
    if (c < 0x20) {
        out += "_x00";
        appendHexByte(out, c, HexCase::Upper);
        out += '_';
        return 1;
    }
    const std::optional<DecodedChar> decoded = decodeUtf8(field);
    const bool nonCharacter = decoded && (decoded->codePoint == 0xFFFE || decoded->codePoint == 0xFFFF);
    out += decoded && !nonCharacter ? field.substr(0, decoded->length) : "\xEF\xBF\xBD";
    return decoded ? decoded->length : 1;
}

int64_t daysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

CellKind columnKind(std::size_t column) { return kColumnKinds.at(column); }

CellKind cellKindOf(std::size_t column, std::string_view field) {
    const CellKind kind = columnKind(column);
    switch (kind) {
        case CellKind::Date: return sheetDateSerial(field) ? kind : CellKind::Text;
        case CellKind::Quantity:
        case CellKind::Amount: return numberText(kind, field) ? kind : CellKind::Text;
        case CellKind::Text: break;
    }
    return CellKind::Text;
}

bool appendSheetNumber(std::string& out, CellKind kind, std::string_view field) {
    const std::optional<NumberText> number = numberText(kind, field);
    if (!number) return false;
    if (number->negative) out += '-';
    const std::size_t start = out.size();
    for (const char c : number->integer) {
        if (c != '.' && (out.size() > start || c != '0')) out += c;
    }
    if (out.size() == start) out += '0';
    if (!number->fraction.empty()) {
        out += '.';
        out += number->fraction;
    }
    return true;
}

std::optional<SheetUnits> sheetUnits(CellKind kind, std::string_view field, int decimals) {
    const std::optional<NumberText> number = numberText(kind, field);
    if (!number || number->fraction.size() > static_cast<std::size_t>(decimals)) return std::nullopt;
    SheetUnits units = 0;
    for (const char c : number->integer) {
        if (c != '.') units = units * 10 + (c - '0');
    }
    for (int place = 0; place < decimals; ++place) {
        const auto at = static_cast<std::size_t>(place);
        units = units * 10 + (at < number->fraction.size() ? number->fraction[at] - '0' : 0);
    }
    return number->negative ? -units : units;
}

bool appendSheetUnits(std::string& out, SheetUnits units, int decimals) {
    std::string digits;
    for (SheetUnits rest = units < 0 ? -units : units; rest > 0 || digits.size() <= static_cast<std::size_t>(decimals);
         rest /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    }
    const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
    const std::size_t first = digits.find_first_not_of('0');
    const bool exact = first == std::string::npos || digits.size() - first <= kMaxSignificantDigits;
    if (units < 0) out += '-';
    out.append(digits, 0, point);
    if (decimals > 0) {
        out += exact ? '.' : ',';
        out.append(digits, point, std::string::npos);
    }
    return exact;
}

std::optional<std::int64_t> sheetDateSerial(std::string_view field) {
    const std::optional<Date> date = parseOrderDate(field);
    if (!date) return std::nullopt;
    return sheetDaySerial(date->year, date->month, date->day);
}

std::int64_t sheetDaySerial(std::int64_t year, int month, int day) {
    return daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30);
}

bool appendSheetText(std::string& out, std::string_view field) {
    std::size_t shown = 0;  // characters the cell shows so far: each escape shows one
    while (!field.empty()) {
        std::size_t plain = 0;
        while (plain < field.size() && isPlainByte(field[plain])) ++plain;
        if (plain > 0) {
            const std::size_t taken = std::min(plain, kMaxCellCharacters - shown);
            out.append(field.substr(0, taken));
            shown += taken;
            if (taken < plain) return true;
            field.remove_prefix(taken);
            continue;
        }
        if (shown == kMaxCellCharacters) return true;
        field.remove_prefix(appendEscaped(out, field));
        ++shown;
    }
    return false;
}

}  // namespace kavri
