// SPDX-License-Identifier: MIT
// The program's only window: it collects the shop login, the start date and the mode, remembers
// them, and hands over to the export.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "common/date.h"
#include "settings/config.h"
#include "settings/run_inputs.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kavri {

class ErrorPanel;
class PasswordEntry;
class RadioGroup;

inline constexpr const char* kEmptyCredentialsMessage = "Benutzername und Passwort dürfen nicht leer sein!";

// "Fehler" when the user's language is German, "Error" otherwise. The language comes from the
// first non-empty of LC_ALL, LC_MESSAGES and LANG ("C" and "POSIX" set none), replaced by the list
// in LANGUAGE when that is set; the first listed language with a translation wins.
[[nodiscard]] QString errorTitle(const std::function<const char*(const char*)>& environment);

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    using SaveFunction = std::function<void(const Config&)>;

    // Offers the two start dates of `labels`; `clock` tells the current year whenever one is chosen.
    SettingsWindow(const Config& conf, YearLabels labels, Clock clock, SaveFunction save);

    // The entries as they stand, the start year and the mode as chosen, and whether confirmed.
    [[nodiscard]] RunInputs runInputs() const;

private:
    void createWidgets(const Config& conf, QWidget* content);
    void layOut(QWidget* content);
    void chainTabStops();
    void onDateChanged(int option);
    void confirm();

    YearLabels labels_;
    Clock clock_;
    SaveFunction save_;
    int64_t untilYear_ = 0;
    std::string listType_;
    bool submitted_ = false;

    QLineEdit* userEntry_;
    PasswordEntry* passEntry_;
    QCheckBox* savePassCheck_;
    RadioGroup* dates_;
    RadioGroup* options_;
    QPushButton* loginBtn_;
    ErrorPanel* errorPanel_;
};

}  // namespace kavri
