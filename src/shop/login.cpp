// SPDX-License-Identifier: MIT
#include "shop/login.h"

#include "common/console.h"

namespace kavri {

namespace {

// The shop shows its login form again, rather than an error status, when it refuses a session.
bool showsLoginForm(const Response& response) {
    return response.body.find("j_username") != std::string::npos;
}

}  // namespace

bool login(Session& client, const std::string& user, const std::string& pass) {
    const std::string loginUrl = client.baseUrl() + kLoginPath;
    say("Versuche Login bei " + loginUrl + "...\n");

    const std::string form = encodeForm({{"j_username", user}, {"j_password", pass}});
    const Response answer = client.postForm(loginUrl, form, {{"User-Agent", kLoginUserAgent}});
    if (!answer) {
        say("Login Fehler: " + answer.error + "\n");
        return false;
    }
    if (showsLoginForm(answer)) {
        say("Login fehlgeschlagen: falsche Anmeldedaten\n");
        return false;
    }

    const Response check = client.get(client.baseUrl() + kSessionCheckPath);
    if (!check) {
        say("Fehler beim Testaufruf: " + check.error + "\n");
        return false;
    }
    if (check.status != 200) {
        say("Fehler: Seite konnte nicht geladen werden (Status " + std::to_string(check.status) + ")\n");
        return false;
    }
    if (showsLoginForm(check)) {
        say("Login fehlgeschlagen: weiterhin Login-Formular sichtbar\n");
        return false;
    }
    return true;
}

}  // namespace kavri
