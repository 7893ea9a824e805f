// SPDX-License-Identifier: MIT
#include "shop/login.h"

#include "shop/shop_addresses.h"

namespace kavri {

// Posts the credentials as a form, then fetches a second page through the same session to see that
// it really works. Both answers are searched for the name of the form's user field, whose presence
// means refusal. The crawl uses the same search to notice an ended session.
bool showsLoginForm(std::string_view page) { return page.find("j_username") != std::string_view::npos; }

std::string loginAddress(const Session& client) { return client.baseUrl() + kLoginPath; }

Error login(Session& client, const std::string& user, const std::string& pass) {
    const std::string form = encodeForm({{"j_username", user}, {"j_password", pass}});
    const Response answer = client.postForm(loginAddress(client), form, {{"User-Agent", kLoginUserAgent}});
    // Checked first, since a missing answer shows no form either and would pass as accepted.
    if (!answer.answered()) return Error(ShopError::LoginNoAnswer, answer.error.words());
    if (showsLoginForm(answer.body)) return Error(ShopError::LoginRefused);

    const Response check = client.get(client.baseUrl() + kSessionCheckPath);
    if (!check.answered()) return Error(ShopError::CheckNoAnswer, check.error.words());
    if (check.status != 200) return Error(ShopError::CheckStatus, std::to_string(check.status));
    if (showsLoginForm(check.body)) return Error(ShopError::CheckShowsLoginForm);
    return {};
}

}  // namespace kavri
