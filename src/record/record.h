// SPDX-License-Identifier: MIT
// The record of one article position: the 13 fields that both files of a run hold, a line of the
// CSV file and a row of the table, in the order of their header.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kavri {

constexpr std::size_t kRecordFieldCount = 13;
// A record's fields as they lie where they were read: the writers copy them nowhere but into the files.
using Record = std::array<std::string_view, kRecordFieldCount>;

// The names of the fields, the first line of the CSV file and the first row of the table.
inline constexpr Record kRecordHeader = {"Auftrags-Nr", "Datum",    "Art-Nr",    "Bezeichnung", "Farbe",
                                         "Groesse",     "AU Menge", "Offen",     "Geliefert",   "Fakturiert",
                                         "Storniert",   "EK-Preis", "Gesamtwert"};

}  // namespace kavri
