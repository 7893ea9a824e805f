// SPDX-License-Identifier: MIT
// The shop room's own reasons for a failure, as codes in a category of its own (see common/error.h):
// what a call, a redirect and the login can end with. The words that go with them are the call's own
// account (libcurl's, or why a redirect cannot be followed); what the dealer reads is made of them by
// the run.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace kavri {

enum class ShopError {
    NoAnswer = 1,         // the call got no answer: no connection, TLS, the time limit, a redirect
    BodyBrokeOff,         // the body broke off; what came is kept
    BodyTooLarge,         // the body passed the session's limit; what came is kept
    BadRedirect,          // a redirect that may not be followed
    LoginNoAnswer,        // the login's call got no answer
    LoginRefused,         // the shop showed its login form again: wrong credentials
    CheckNoAnswer,        // the session check got no answer
    CheckStatus,          // the session check was answered with another status than 200 (the words)
    CheckShowsLoginForm,  // the session check still showed the login form
};

// A text of the shop (an address, a header) as the shop's own words name it: whole up to
// kShopTextShown bytes, else cut there and marked "… (N bytes)", in the English of those words.
[[nodiscard]] std::string namedShopText(std::string_view text);

[[nodiscard]] const std::error_category& shopCategory();
[[nodiscard]] std::error_code make_error_code(ShopError error);

}  // namespace kavri

template <>
struct std::is_error_code_enum<kavri::ShopError> : std::true_type {};
