// SPDX-License-Identifier: MIT
#include "export/csv_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kavri {
namespace {

TEST(CsvFileName, CarriesTheDateAndTheMode) {
    EXPECT_EQ(csvFileName({2025, 3, 14}, "offen"), "kavri-orders-2025-03-14-offen.csv");
    EXPECT_EQ(csvFileName({2026, 12, 1}, "alle"), "kavri-orders-2026-12-01-alle.csv");
}

TEST(CreateCsvFile, CreatesWithMode0666AndEmptiesAnExistingFile) {
    test::TempDir dir;
    const auto path = dir.path() / "out.csv";
    const mode_t previous = umask(0);
    CreatedFile created = createCsvFile(path.string());
    umask(previous);
    ASSERT_TRUE(created) << created.error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);

    created.file.close();
    test::writeFile(path, "old content");
    ASSERT_TRUE(createCsvFile(path.string()));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(CreateCsvFile, ReportsWhyItFailed) {
    test::TempDir dir;
    const auto path = dir.path() / "missing" / "out.csv";
    CreatedFile created = createCsvFile(path.string());
    EXPECT_FALSE(created);
    EXPECT_EQ(created.error, "open " + path.string() + ": No such file or directory");
}

}  // namespace
}  // namespace kavri
