// SPDX-License-Identifier: MIT
// The form login at the shop and the check that the session it opened is usable.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"
#include "shop/session.h"

namespace kavri {

inline constexpr const char* kLoginUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120.0.0.0";

// Whether the shop answered with its login form: how it refuses a login, and how it shows that it
// has ended the session.
[[nodiscard]] bool showsLoginForm(std::string_view page);

// The address that login() posts the credentials to.
[[nodiscard]] std::string loginAddress(const Session& client);

// Logs in at loginAddress() with the credentials as typed and checks the session. No error when
// the shop accepted the login and the session is usable; else why not, as a ShopError
// (LoginNoAnswer and CheckNoAnswer with the call's words, CheckStatus with the status as its words).
[[nodiscard]] Error login(Session& client, const std::string& user, const std::string& pass);

}  // namespace kavri
