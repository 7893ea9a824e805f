// SPDX-License-Identifier: MIT
// Runs against a real Secret Service: a gnome-keyring on a private session bus (with-keyring).
#include "settings/credential_store.h"

#include <gtest/gtest.h>

#include "settings/config.h"
#include "settings/config_file.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

// Tests the three password calls on their own, then saveConfig and loadConfig, which divide a
// record between the config file and the store. Entries outlive the test process, so user names
// carry the process id and each test that stores an entry also removes it. The last test expects
// the opposite world, in which each call on the store fails and only the file is left.
TEST(CredentialStore, StoresReplacesAndRemovesOneEntryPerUser) {
    const std::string anna = "anna-" + std::to_string(::getpid());
    const std::string bert = "bert-" + std::to_string(::getpid());
    EXPECT_EQ(lookupPassword(anna), std::nullopt);

    ASSERT_TRUE(storePassword(anna, "erstes P\xC3\xA4sswort & mehr"));
    ASSERT_TRUE(storePassword(bert, "berts"));
    EXPECT_EQ(lookupPassword(anna), "erstes P\xC3\xA4sswort & mehr");

    ASSERT_TRUE(storePassword(anna, "zweites"));
    EXPECT_EQ(lookupPassword(anna), "zweites");

    EXPECT_TRUE(removePassword(anna));
    EXPECT_EQ(lookupPassword(anna), std::nullopt);
    EXPECT_TRUE(removePassword(anna));  // nothing left to remove is no failure
    // Removing one user's entry must leave the other's alone.
    EXPECT_EQ(lookupPassword(bert), "berts");
    removePassword(bert);
}

// Both tests get a fresh folder but the same user name, since the process id does not change; each
// has to leave the store without that entry.
class SettingsWithStore : public ::testing::Test {
protected:
    std::string path() const { return (dir.path() / "config.json").string(); }
    test::TempDir dir;
    const std::string user = "carla-" + std::to_string(::getpid());
};

TEST_F(SettingsWithStore, ARememberedPasswordLivesInTheStoreOnly) {
    saveConfig({user, "geheim", true}, path());
    // readConfigFile bypasses the store and shows what the file alone holds; loadConfig below
    // joins the two.
    EXPECT_EQ(readConfigFile(path()).Password, "");
    EXPECT_EQ(lookupPassword(user), "geheim");
    const Config loaded = loadConfig(path());
    EXPECT_EQ(loaded.Username, user);
    EXPECT_EQ(loaded.Password, "geheim");
    EXPECT_TRUE(loaded.SavePassword);

    // Saving without the wish to remember also deletes the entry made above.
    saveConfig({user, "", false}, path());
    EXPECT_EQ(lookupPassword(user), std::nullopt);
    EXPECT_EQ(loadConfig(path()).Password, "");
}

TEST_F(SettingsWithStore, APasswordFromAnOlderFileMovesIntoTheStore) {
    test::writeFile(path(), R"({"username": ")" + user + R"(", "password": "alt", "save_password": true})");
    // The store has no entry for this user yet, so the password comes from the file; the save
    // below moves it over.
    const Config loaded = loadConfig(path());
    EXPECT_EQ(loaded.Password, "alt");

    saveConfig(loaded, path());
    EXPECT_EQ(lookupPassword(user), "alt");
    EXPECT_EQ(readConfigFile(path()).Password, "");
    removePassword(user);
}

// Run on its own, with a session bus address that leads nowhere.
TEST(UnreachableStore, HoldsNothingAndTakesNothing) {
    EXPECT_EQ(lookupPassword("anna"), std::nullopt);
    EXPECT_FALSE(storePassword("anna", "x"));
    EXPECT_FALSE(removePassword("anna"));

    test::TempDir dir;
    const std::string path = (dir.path() / "config.json").string();
    test::writeFile(path, R"({"username": "anna", "password": "alt", "save_password": true})");
    EXPECT_EQ(loadConfig(path).Password, "alt");
    // A password the store refuses does not fall back into the file, and the old one is cleared
    // from it.
    saveConfig({"anna", "neu", true}, path);
    EXPECT_EQ(readConfigFile(path).Password, "");
}

}  // namespace
}  // namespace kavri
