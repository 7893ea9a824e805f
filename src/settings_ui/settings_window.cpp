// SPDX-License-Identifier: MIT
#include "settings_ui/settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "common/list_type.h"
#include "common/unicode.h"
#include "common/version.h"
#include "settings_ui/error_panel.h"
#include "settings_ui/password_entry.h"
#include "settings_ui/radio_group.h"

namespace kavri {

namespace {

// The options by their place in the groups.
constexpr int kLastYearIndex = 0;
constexpr int kThisYearIndex = 1;
// Has to match the order in which createWidgets() passes the labels: "all" is 0 and "open" is 1.
constexpr int kOptionOpenIndex = 1;

// Converts to UTF-8 first; the result is a copy made while that temporary string still exists, so
// it does not refer to it.
std::string trimmed(const QString& text) { return std::string(trimUnicodeSpace(text.toStdString())); }

QLabel* textLabel(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

// Bold and red, at the theme's text size, read once.
QLabel* warningLabel(QWidget* parent) {
    auto* label = new QLabel("Dies ist keine offizielle Kavri Software!", parent);
    label->setObjectName("warningLabel");
    label->setAlignment(Qt::AlignHCenter);
    QFont font = QApplication::font();
    font.setBold(true);
    label->setFont(font);
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0, 255));
    label->setPalette(red);
    return label;
}

}  // namespace

// The lookup is passed in as a function, so the language choice does not depend on the real
// process environment; confirm() passes std::getenv.
QString errorTitle(const std::function<const char*(const char*)>& environment) {
    const auto value = [&](const char* name) {
        // An unset variable yields a null pointer, which must not reach std::string; it counts as
        // empty here.
        const char* text = environment(name);
        return std::string(text == nullptr ? "" : text);
    };
    std::string locale;
    // The first non-empty variable decides even if it is "C": LC_ALL=C with LANG=de_DE.UTF-8 gives
    // "Error", and LANGUAGE is then not consulted.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = value(name);
        if (!locale.empty()) break;
    }
    if (locale.empty() || locale == "C" || locale == "POSIX") return "Error";
    const std::string languages = value("LANGUAGE").empty() ? locale : value("LANGUAGE");

    // Walks the colon-separated list. For "fr:de_AT.UTF-8" the first entry "fr" matches nothing,
    // start moves to 3, and "de_AT.UTF-8" is cut to "de", giving "Fehler". For the last entry
    // find() returns npos, which is clamped to the size, so start ends up one past it and the loop
    // stops. Empty entries match nothing and are passed over.
    std::size_t start = 0;
    while (start <= languages.size()) {
        const std::size_t end = std::min(languages.find(':', start), languages.size());
        const std::string entry = languages.substr(start, end - start);
        // Drops territory, encoding and modifier; an entry without any of these is kept whole,
        // because substr() accepts npos as its length.
        const std::string language = entry.substr(0, entry.find_first_of("_.@"));
        if (language == "de") return "Fehler";
        if (language == "en") return "Error";
        start = end + 1;
    }
    return "Error";
}

SettingsWindow::SettingsWindow(const Config& conf, YearLabels labels, Clock clock, SaveFunction save)
    : labels_(std::move(labels)), clock_(std::move(clock)), save_(std::move(save)) {
    setWindowTitle(QString("Kavri Bestellungen - Version ") + kVersion);
    setObjectName("myWindow");

    auto* content = new QWidget(this);
    content->setObjectName("content");
    listType_ = kListTypeAll;
    // preselect() reports nothing, so the year that belongs to the preselected date option has to
    // be set here.
    untilYear_ = clock_().year;
    createWidgets(conf, content);
    // Layout and tab order both use the widget pointers that createWidgets() sets, so it has to
    // run first.
    layOut(content);
    chainTabStops();

    // No entry has the focus when the window opens; Tab leads to the first one.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    resize(400, 400);
}

void SettingsWindow::createWidgets(const Config& conf, QWidget* content) {
    userEntry_ = new QLineEdit(QString::fromStdString(conf.Username), content);
    userEntry_->setObjectName("userEntry");
    userEntry_->setPlaceholderText("Benutzername");
    userEntry_->setAccessibleName("Benutzername");

    // A stored password is filled in only if saving was switched on; otherwise the field starts
    // empty.
    passEntry_ = new PasswordEntry(conf.SavePassword ? QString::fromStdString(conf.Password) : QString(), content);
    passEntry_->setObjectName("passEntry");
    passEntry_->setPlaceholderText("Passwort");
    passEntry_->setAccessibleName("Passwort");

    savePassCheck_ = new QCheckBox("Passwort lokal speichern", content);
    savePassCheck_->setObjectName("savePassCheck");
    savePassCheck_->setChecked(conf.SavePassword);

    // A string_view need not end in a null character, so its length is passed along.
    const auto label = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    options_ = new RadioGroup({label(kListTypeAllLabel), label(kListTypeOpenLabel)}, content);
    options_->setObjectName("options");
    options_->preselect(kOptionOpenIndex);

    dates_ = new RadioGroup({QString::fromStdString(labels_.lastYearStr), QString::fromStdString(labels_.thisYearStr)},
                            content);
    dates_->setObjectName("dates");
    dates_->preselect(kThisYearIndex);
    connect(dates_, &RadioGroup::changed, this, &SettingsWindow::onDateChanged);

    loginBtn_ = new QPushButton(QString::fromUtf8("Bestätigen"), content);
    loginBtn_->setObjectName("loginBtn");
    loginBtn_->setAutoDefault(false);
    connect(loginBtn_, &QPushButton::clicked, this, &SettingsWindow::confirm);

    // The panel is a child of the window, not of the content: disabling the content would
    // otherwise disable the OK button too.
    errorPanel_ = new ErrorPanel(content, this);
}

void SettingsWindow::layOut(QWidget* content) {
    auto* column = new QVBoxLayout(content);
    column->setSpacing(4);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(warningLabel(content));
    column->addWidget(textLabel("Anmeldung", content));
    column->addWidget(userEntry_);
    column->addWidget(passEntry_);
    column->addWidget(savePassCheck_);
    column->addWidget(textLabel("Alle Bestellungen ab:", content));
    column->addWidget(dates_);
    column->addWidget(textLabel("Filter-Modus:", content));
    column->addWidget(options_);
    column->addWidget(loginBtn_);
    column->addStretch(1);  // height to spare stays below the button

    // The box lies over the content in the same cell; the window cannot shrink below the content.
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(content, 0, 0);
    stack->addWidget(errorPanel_, 0, 0);
    stack->setSizeConstraint(QLayout::SetMinimumSize);
}

// Qt's default tab order follows creation, which would reach the mode options before the dates
// although the dates stand above them. Each setTabOrder() call puts one widget right after the
// previous one, so the pairs are linked from front to back.
void SettingsWindow::chainTabStops() {
    QWidget* previous = userEntry_;
    QList<QWidget*> chain{passEntry_, savePassCheck_};
    for (auto* button : dates_->buttons()) chain.append(button);
    for (auto* button : options_->buttons()) chain.append(button);
    chain.append(loginBtn_);
    for (QWidget* next : chain) {
        setTabOrder(previous, next);
        previous = next;
    }
}

// Returns the texts untrimmed, unlike the copies that confirm() saves.
RunInputs SettingsWindow::runInputs() const {
    return {userEntry_->text().toStdString(), passEntry_->text().toStdString(), listType_, untilYear_, submitted_};
}

// Reads the clock at each choice, so a window left open over New Year uses the new year. Clearing
// the selection reports -1, which matches neither branch and keeps the last year: after choosing
// last year in 2025, it stays 2024.
void SettingsWindow::onDateChanged(int option) {
    if (option == kLastYearIndex) {
        untilYear_ = clock_().year - 1;
    } else if (option == kThisYearIndex) {
        untilYear_ = clock_().year;
    }
}

void SettingsWindow::confirm() {
    const std::string username = trimmed(userEntry_->text());
    const std::string password = trimmed(passEntry_->text());
    // Entries of nothing but whitespace count as empty. The early return saves nothing and leaves
    // the window open for another try.
    if (username.empty() || password.empty()) {
        errorPanel_->showMessage(errorTitle(&std::getenv), QString::fromUtf8(kEmptyCredentialsMessage));
        return;
    }
    // With "all" selected, or no option at all, the mode keeps the value set in the constructor.
    if (options_->selectedIndex() == kOptionOpenIndex) listType_ = kListTypeOpen;
    const bool remember = savePassCheck_->isChecked();
    // Without the tick an empty password is saved, while the username is kept either way.
    save_(Config{username, remember ? password : std::string(), remember});
    // Set before close(), so whatever reacts to the closing already sees a confirmed run; a window
    // closed in another way leaves it false.
    submitted_ = true;
    close();
}

}  // namespace kavri
