// SPDX-License-Identifier: MIT
#include "shop/login.h"

#include "shop/shop_addresses.h"

namespace kavri {

bool showsLoginForm(std::string_view page) { return page.find("j_username") != std::string_view::npos; }

bool login(Session& client, const LineSink& lines, const std::string& user, const std::string& pass) {
    const std::string loginUrl = client.baseUrl() + kLoginPath;
    lines("Versuche Login bei " + loginUrl + "...");

    const std::string form = encodeForm({{"j_username", user}, {"j_password", pass}});
    const Response answer = client.postForm(loginUrl, form, {{"User-Agent", kLoginUserAgent}});
    if (!answer) {
        lines("Login Fehler: " + answer.error);
        return false;
    }
    if (showsLoginForm(answer.body)) {
        lines("Login fehlgeschlagen: falsche Anmeldedaten");
        return false;
    }

    const Response check = client.get(client.baseUrl() + kSessionCheckPath);
    if (!check) {
        lines("Fehler beim Testaufruf: " + check.error);
        return false;
    }
    if (check.status != 200) {
        lines("Fehler: Seite konnte nicht geladen werden (Status " + std::to_string(check.status) + ")");
        return false;
    }
    if (showsLoginForm(check.body)) {
        lines("Login fehlgeschlagen: weiterhin Login-Formular sichtbar");
        return false;
    }
    return true;
}

}  // namespace kavri
