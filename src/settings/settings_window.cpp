// SPDX-License-Identifier: MIT
#include "settings/settings_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <csignal>
#include <cstdlib>

#include "common/local_date.h"
#include "common/unicode.h"
#include "settings/error_panel.h"
#include "settings/password_entry.h"
#include "settings/radio_group.h"

namespace kavri {

namespace {

// The options by their place in the groups.
constexpr int kLastYearIndex = 0;
// Must match the order in which the constructor hands the years to dates_: last year first, this
// year second. Swapping them there alone would set the other year.
constexpr int kThisYearIndex = 1;
// Likewise tied to the order of the options given to options_.
constexpr int kOptionOpenIndex = 1;

// Copies the result within the same expression, while the temporary string from toStdString()
// still exists.
std::string trimmed(const QString& text) { return std::string(trimUnicodeSpace(text.toStdString())); }

QLabel* textLabel(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

}  // namespace

// Picks the title's language from the environment. The first non-empty of LC_ALL, LC_MESSAGES and
// LANG gives the locale; LANGUAGE, if set, replaces it with a list in order of preference. The
// lookup is passed in, so the result depends on nothing but what `environment` returns.
QString errorTitle(const std::function<const char*(const char*)>& environment) {
    const auto value = [&](const char* name) {
        const char* text = environment(name);
        return std::string(text == nullptr ? "" : text);
    };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = value(name);
        if (!locale.empty()) break;
    }
    // Decided before LANGUAGE is read: with LANG=C, even LANGUAGE=de gives "Error".
    if (locale.empty() || locale == "C" || locale == "POSIX") return "Error";
    const std::string languages = value("LANGUAGE").empty() ? locale : value("LANGUAGE");

    std::size_t start = 0;
    // Walks the entries between colons until one is a known language. With "fr:de", "fr" matches
    // nothing, `start` becomes 3 and "de" gives "Fehler". The last entry ends at the text's size,
    // so the next start lies beyond it and the loop stops.
    while (start <= languages.size()) {
        const std::size_t end = std::min(languages.find(':', start), languages.size());
        const std::string entry = languages.substr(start, end - start);
        // Cuts off territory, encoding and modifier: "de_DE.UTF-8" and "de@euro" both become "de".
        // Without any of them the whole entry is compared.
        const std::string language = entry.substr(0, entry.find_first_of("_.@"));
        if (language == "de") return "Fehler";
        if (language == "en") return "Error";
        start = end + 1;
    }
    return "Error";
}

SettingsWindow::SettingsWindow(const Config& conf, const std::string& thisYearStr, const std::string& lastYearStr,
                               int64_t& untilYear, std::string& listType, SaveFunction save)
    : thisYearStr_(thisYearStr),
      lastYearStr_(lastYearStr),
      untilYear_(untilYear),
      listType_(listType),
      save_(std::move(save)) {
    setWindowTitle(kWindowTitle);
    setObjectName("myWindow");

    auto* content = new QWidget(this);
    content->setObjectName("content");

    userEntry_ = new QLineEdit(QString::fromStdString(conf.Username), content);
    userEntry_->setObjectName("userEntry");
    userEntry_->setPlaceholderText("Benutzername");
    userEntry_->setAccessibleName("Benutzername");

    // The value for every case but one: confirm() changes it only when the open orders are
    // selected.
    listType_ = "alle";

    // The flag is checked again because loadConfig() also passes on a password written in the file
    // while the flag is off; such a password is not shown.
    passEntry_ = new PasswordEntry(conf.SavePassword ? QString::fromStdString(conf.Password) : QString(), content);
    passEntry_->setObjectName("passEntry");
    passEntry_->setPlaceholderText("Passwort");
    passEntry_->setAccessibleName("Passwort");

    savePassCheck_ = new QCheckBox("Passwort lokal speichern", content);
    savePassCheck_->setObjectName("savePassCheck");
    savePassCheck_->setChecked(conf.SavePassword);

    options_ = new RadioGroup({kOptionAll, QString::fromUtf8(kOptionOpen)}, content);
    options_->setObjectName("options");
    options_->preselect(kOptionOpenIndex);

    // Set here to agree with the year preselected below. onDateChanged() is connected only after
    // that preselection, so it cannot supply this first value.
    untilYear_ = localToday().year;

    dates_ = new RadioGroup({QString::fromStdString(lastYearStr_), QString::fromStdString(thisYearStr_)}, content);
    dates_->setObjectName("dates");
    dates_->preselect(kThisYearIndex);
    connect(dates_, &RadioGroup::changed, this, &SettingsWindow::onDateChanged);

    loginBtn_ = new QPushButton(QString::fromUtf8("Bestätigen"), content);
    loginBtn_->setObjectName("loginBtn");
    loginBtn_->setAutoDefault(false);
    connect(loginBtn_, &QPushButton::clicked, this, &SettingsWindow::confirm);

    auto* warningLabel = new QLabel("Dies ist keine offizielle Kavri Software!", content);
    warningLabel->setObjectName("warningLabel");
    warningLabel->setAlignment(Qt::AlignHCenter);
    QFont warningFont = QApplication::font();  // the theme's text size, read once
    warningFont.setBold(true);
    warningLabel->setFont(warningFont);
    QPalette red = warningLabel->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0, 255));
    warningLabel->setPalette(red);

    auto* column = new QVBoxLayout(content);
    column->setSpacing(4);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(warningLabel);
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

    // Made after the content on purpose: Qt draws a later sibling above an earlier one, and the
    // two share a cell.
    errorPanel_ = new ErrorPanel(content, this);

    // The box lies over the content in the same cell; the window cannot shrink below the content.
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(content, 0, 0);
    stack->addWidget(errorPanel_, 0, 0);
    stack->setSizeConstraint(QLayout::SetMinimumSize);

    // Without this chain Tab would follow the order of creation, in which options_ comes before
    // dates_, while the column shows the dates first. Each call puts one widget behind the
    // previous one, so the calls must run from first to last.
    QWidget* previous = userEntry_;
    QList<QWidget*> chain{passEntry_, savePassCheck_};
    for (auto* button : dates_->buttons()) chain.append(button);
    for (auto* button : options_->buttons()) chain.append(button);
    chain.append(loginBtn_);
    for (QWidget* next : chain) {
        setTabOrder(previous, next);
        previous = next;
    }

    // No entry has the focus when the window opens; Tab leads to the first one.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    resize(400, 400);
}

RunInputs SettingsWindow::runInputs() const {
    return {userEntry_->text().toStdString(), passEntry_->text().toStdString(), listType_, submitted_};
}

// Takes the year from today's date at the moment of the click, not from the button's text. In 2025
// the first option gives 2024. A place that is neither of the two leaves the year as it was.
void SettingsWindow::onDateChanged(int option) {
    if (option == kLastYearIndex) {
        untilYear_ = localToday().year - 1;
    } else if (option == kThisYearIndex) {
        untilYear_ = localToday().year;
    }
}

// Checks the entries, saves the settings and closes the window, in that order. An entry of nothing
// but spaces counts as empty; then the message is shown and the window stays open with nothing
// saved. The trimmed texts serve the check and the saved settings, while runInputs() reads the
// entries again as typed.
void SettingsWindow::confirm() {
    const std::string username = trimmed(userEntry_->text());
    const std::string password = trimmed(passEntry_->text());
    if (username.empty() || password.empty()) {
        errorPanel_->showMessage(errorTitle(&std::getenv), QString::fromUtf8(kEmptyCredentialsMessage));
        return;
    }
    if (options_->selectedIndex() == kOptionOpenIndex) listType_ = "offen";
    const bool remember = savePassCheck_->isChecked();
    // Without the check mark an empty password goes along with the false flag, on which
    // saveConfig() removes this user's entry from the credential store.
    save_(Config{username, remember ? password : std::string(), remember});
    // Marks the confirmed way out. Closing by the window frame or by a signal does not pass here.
    submitted_ = true;
    close();
}

namespace {

// Global because a signal handler is given no context of its own. The handler writes to the second
// end, the notifier in configmenu() reads from the first; -1 means that there is no pipe.
int signalPipe[2] = {-1, -1};

// Only passes a byte on: write() may be called in a signal handler, Qt functions may not. The
// window is closed later, from the event loop.
void onSignal(int) {
    const char byte = 1;
    // Nothing to do if the pipe is full: a close is on its way already.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

// Runs the settings window from start to end and returns once it is closed, confirmed or not.
RunInputs configmenu(const std::string& thisYearStr, const std::string& lastYearStr, int64_t& untilYear,
                     std::string& listType) {
    // Qt reads no options from the real command line: the program has none.
    int argc = 1;
    // QApplication keeps using argc and argv for as long as it lives. Declared before it, they are
    // destroyed after it.
    char name[] = "kavri-orders";
    char* argv[] = {name, nullptr};
    QApplication myApp(argc, argv);

    // May wait for the credential store, so the window appears only when the store has answered.
    // The application object must exist before the window and outlive it, hence the order of
    // declaration.
    const Config conf = loadConfig();
    SettingsWindow myWindow(conf, thisYearStr, lastYearStr, untilYear, listType,
                            [](const Config& newConf) { saveConfig(newConf); });

    // SIGINT and SIGTERM close the window like the window manager would, only while it is open.
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    std::unique_ptr<QSocketNotifier> notifier;
    // Non-blocking for both ends: the handler must not hang on a full pipe, and the reading loop
    // below must stop at an empty one. If no pipe can be made, the signals keep their present
    // handling and the window works without them.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &myWindow, [&myWindow] {
            char byte;
            // Empties the pipe, as the notifier would fire again for any byte left. Several
            // signals in a row thus end in one close.
            while (::read(signalPipe[0], &byte, 1) > 0) {
            }
            myWindow.close();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
    }

    myWindow.show();
    // Returns when the last window has closed, which is Qt's default.
    myApp.exec();

    // The order matters: the old handlers come back first, so that no signal can write to a closed
    // or reused descriptor, and the notifier goes before the descriptor that it watches.
    if (notifier) {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
        notifier.reset();
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
    return myWindow.runInputs();
}

// Looks only at whether one of the variables has a value, not at whether a display answers. A
// variable set to the empty text counts as not set.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace kavri
