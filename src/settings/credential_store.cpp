// SPDX-License-Identifier: MIT
#include "settings/credential_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace kavri {

namespace {

// One schema of this program's own: its entries are found by the shop user name alone.
const SecretSchema* schema() {
    static const SecretSchema instance = [] {
        SecretSchema built{};
        built.name = "org.kavri-orders.ShopPassword";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;  // the attribute list ends with the zeroed entry after "username"
    }();
    return &instance;
}

struct ErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct SecretFree {
    // secret_password_free wipes the memory before freeing it.
    void operator()(gchar* secret) const noexcept { secret_password_free(secret); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using SecretPtr = std::unique_ptr<gchar, SecretFree>;

}  // namespace

std::optional<std::string> lookupPassword(const std::string& username) {
    GError* rawError = nullptr;
    SecretPtr secret{secret_password_lookup_sync(schema(), nullptr, &rawError, "username", username.c_str(), nullptr)};
    const ErrorPtr error{rawError};
    // libsecret reports no error when there is no entry: both come back as null.
    if (error || !secret) return std::nullopt;
    return std::string(secret.get());
}

bool storePassword(const std::string& username, const std::string& password) {
    GError* rawError = nullptr;
    const std::string label = "Kavri Bestellungen: Passwort für " + username;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
                                   &rawError, "username", username.c_str(), nullptr);
    const ErrorPtr error{rawError};
    return stored && !error;
}

bool removePassword(const std::string& username) {
    GError* rawError = nullptr;
    secret_password_clear_sync(schema(), nullptr, &rawError, "username", username.c_str(), nullptr);
    const ErrorPtr error{rawError};
    return !error;
}

}  // namespace kavri
