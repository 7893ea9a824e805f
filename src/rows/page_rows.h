// SPDX-License-Identifier: MIT
// What the export takes from a shop page, row by row, and the form in which the rows cross from the
// page reader to the export: each field as a four-byte length (in the machine's byte order: both
// ends run on the same machine) and its bytes, the fields of a row one after the other.
//
// The export holds a page's rows in this form and reads them in place, so that what it holds of a
// page is the bytes that the page's output limit counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace kavri {

enum class PageKind : std::uint8_t { OrderList = 1, OrderDetails = 2 };

// An order row of the list: the trimmed texts of its first two cells.
struct ListRow {
    static constexpr std::size_t kFields = 2;
    std::string_view nr;
    std::string_view date;  // empty when the row has a single cell
};

// An article row of a position table: its first ten cells, normalised.
struct ArticleRow {
    static constexpr std::size_t kFields = 10;
    std::string_view articleNr;
    std::string_view description;
    std::string_view colour;
    std::string_view size;
    std::string_view ordered;
    std::string_view open;
    std::string_view delivered;
    std::string_view invoiced;
    std::string_view cancelled;
    std::string_view price;
};

[[nodiscard]] std::array<std::string_view, ListRow::kFields> fieldsOf(const ListRow& row);
[[nodiscard]] std::array<std::string_view, ArticleRow::kFields> fieldsOf(const ArticleRow& row);

// The most bytes of encoded rows that a page of `kind` and `pageBytes` may give: 64 KiB and 8 bytes
// for each byte of the page, far above any real page, up to a ceiling that bounds what the export
// holds of a page whose rows multiply under the selector rules: 1 MiB for a list page (its rows
// hold two short cells; a real one gives a few KB), 16 MiB for a detail page (a real one gives
// about 20 KB).
[[nodiscard]] std::size_t pageOutputLimit(PageKind kind, std::size_t pageBytes);

// Encodes rows until they pass a limit.
class RowEncoder {
public:
    explicit RowEncoder(std::size_t limit) : limit_(limit) {}

    // False once the rows have passed the limit; what comes after is not kept.
    template <typename Row>
    bool add(const Row& row) {
        for (const std::string_view field : fieldsOf(row)) {
            size_ += sizeof(std::uint32_t) + field.size();
            if (size_ > limit_) return false;
        }
        for (const std::string_view field : fieldsOf(row)) append(field);
        return true;
    }
    [[nodiscard]] bool withinLimit() const { return size_ <= limit_; }
    [[nodiscard]] std::string take() { return std::move(encoded_); }

private:
    void append(std::string_view field);

    std::size_t limit_;
    std::size_t size_ = 0;
    std::string encoded_;
};

// The rows of an encoded page, read in place; the payload must outlive them.
template <typename Row>
class EncodedRows {
public:
    // Nothing when a length runs past the end or the fields are not a whole number of rows.
    [[nodiscard]] static std::optional<EncodedRows> check(std::string_view payload) {
        std::size_t fields = 0;
        for (std::string_view rest = payload; !rest.empty(); ++fields) {
            if (!nextField(rest)) return std::nullopt;
        }
        if (fields % Row::kFields != 0) return std::nullopt;
        return EncodedRows(payload, fields / Row::kFields);
    }

    [[nodiscard]] std::size_t size() const { return rows_; }

    // Calls `each` with every row, in order.
    template <typename Each>
    void forEach(Each&& each) const {
        std::string_view rest = payload_;
        std::array<std::string_view, Row::kFields> fields;
        for (std::size_t row = 0; row < rows_; ++row) {
            for (std::string_view& field : fields) field = *nextField(rest);
            each(std::apply([](auto... f) { return Row{f...}; }, fields));
        }
    }

private:
    EncodedRows(std::string_view payload, std::size_t rows) : payload_(payload), rows_(rows) {}

    // The field at the start of `rest`, which moves past it; nothing when it runs past the end.
    static std::optional<std::string_view> nextField(std::string_view& rest) {
        std::uint32_t length = 0;
        if (rest.size() < sizeof length) return std::nullopt;
        std::memcpy(&length, rest.data(), sizeof length);
        rest.remove_prefix(sizeof length);
        if (length > rest.size()) return std::nullopt;
        const std::string_view field = rest.substr(0, length);
        rest.remove_prefix(length);
        return field;
    }

    std::string_view payload_;
    std::size_t rows_;
};

}  // namespace kavri
