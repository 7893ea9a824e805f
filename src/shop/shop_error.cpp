// SPDX-License-Identifier: MIT
#include "shop/shop_error.h"

#include <string>

#include "common/console.h"

namespace kavri {

namespace {

// For developers' eyes: a dealer reads the run's words.
class ShopCategory : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "shop"; }
    [[nodiscard]] std::string message(int value) const override {
        // Without a default case, compilers that check enum switches can warn when a new ShopError
        // has no text here. A value outside the enumerators reaches the numbered text below.
        switch (static_cast<ShopError>(value)) {
            case ShopError::NoAnswer: return "no answer";
            case ShopError::BodyBrokeOff: return "body broke off";
            case ShopError::BodyTooLarge: return "body too large";
            case ShopError::BadRedirect: return "redirect not followed";
            case ShopError::LoginNoAnswer: return "login got no answer";
            case ShopError::LoginRefused: return "login refused";
            case ShopError::CheckNoAnswer: return "session check got no answer";
            case ShopError::CheckStatus: return "session check not answered with 200";
            case ShopError::CheckShowsLoginForm: return "session check shows the login form";
        }
        return "shop error " + std::to_string(value);
    }
};

}  // namespace

std::string namedShopText(std::string_view text) {
    const std::size_t shown = shownLength(text);
    // shownLength decides where the cut falls. The count in the mark is the full length, not the
    // part left out: a cut text of 5000 bytes ends in "… (5000 bytes)".
    if (shown == text.size()) return std::string(text);
    return std::string(text.substr(0, shown)) + "… (" + std::to_string(text.size()) + " bytes)";
}

const std::error_category& shopCategory() {
    // Error categories compare by address, so every code has to refer to this one object. It is
    // built on first use, which the language makes thread-safe.
    static const ShopCategory category;
    return category;
}

// Converting a ShopError to std::error_code finds this by argument-dependent lookup, so it must
// stay in the enum's namespace.
std::error_code make_error_code(ShopError error) { return {static_cast<int>(error), shopCategory()}; }

}  // namespace kavri
