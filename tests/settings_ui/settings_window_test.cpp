// SPDX-License-Identifier: MIT
#include "settings_ui/settings_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "common/date.h"
#include "common/list_type.h"
#include "common/version.h"

namespace kavri {
namespace {

// Drives a real SettingsWindow with simulated keys and clicks. QtApplication provides the one
// QApplication that widgets need, from before the first test until after the last.
// WindowTest::open builds the window from a Config, a clock that returns `today` and a callback
// that stores the record in `saved`; tests look widgets up by object name, act on them, and read
// the outcome from runInputs or `saved`. The locale test at the end needs no window, only a lookup
// function.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    // Ends the application while the test run is still in progress; googletest deletes the
    // environment itself only when the process exits.
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps referring to argc and argv, so both are members declared before app_ and
    // outlive it. The name is a writable array because argv is not const.
    int argc_ = 1;
    char name_[16] = "settings_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
// The initializer registers the environment before main runs, and googletest takes ownership of
// the object; the variable itself is never read.
[[maybe_unused]] const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtApplication);

// The window is opened on New Year's Eve unless a test moves the clock.
constexpr Date kNewYearsEve{2026, 12, 31};
// The labels that belong to kNewYearsEve. A test that moves `today` has to build its own.
const std::string kThisYear = "01.01.2026";
const std::string kLastYear = "01.01.2025";

// `open` may be called repeatedly in a test: it replaces the window, while `today` and `saved`
// keep their values.
class WindowTest : public ::testing::Test {
protected:
    // The year labels are fixed here, while the clock is read through the callback, so a test has
    // to set `today` before opening.
    void open(const Config& conf = {}) {
        window = std::make_unique<SettingsWindow>(
            conf, yearLabels(today.year), [this] { return today; }, [this](const Config& c) { saved = c; });
        window->show();
        // Waits until the window is really on screen, as focus and clicks depend on it. A failure
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    template <typename T>
    T* find(const char* name) const {
        T* widget = window->findChild<T*>(name);
        // ASSERT cannot be used in a function that returns a value, so a missing widget is
        // reported here and the caller gets null.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Types `text` into `entry`; characters that QTest cannot type (beyond Latin-1) as an input
    // method commits them.
    static void type(QLineEdit* entry, const std::string& text) {
        // Goes by UTF-16 unit, which suits the texts used here: the no-break space (00A0) is typed
        // as a key, the ideographic space (3000) is committed.
        for (const QChar c : QString::fromStdString(text)) {
            if (c.unicode() < 0x100) {
                QTest::keyClicks(entry, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(entry, &commit);
            }
        }
    }
    QLineEdit* user() const { return find<QLineEdit>("userEntry"); }
    QLineEdit* pass() const { return find<QLineEdit>("passEntry"); }
    QCheckBox* remember() const { return find<QCheckBox>("savePassCheck"); }
    // Compares the whole visible text, so once a test has relabelled an option it must ask for the
    // new text.
    QRadioButton* option(const char* group, const std::string& text) const {
        for (auto* button : find<QWidget>(group)->findChildren<QRadioButton*>()) {
            if (button->text() == QString::fromStdString(text)) return button;
        }
        ADD_FAILURE() << text;
        return nullptr;
    }
    void confirm() const { QTest::mouseClick(find<QPushButton>("loginBtn"), Qt::LeftButton); }
    // A click on the option's round indicator: a stretched option takes clicks only there and on
    // its text.
    static void tap(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }
    bool errorShown() const { return find<QWidget>("errorPanel")->isVisible(); }

    // The year follows the options at once, while the list type below takes the selection only on
    // confirm.
    int64_t untilYear() const { return window->runInputs().untilYear; }
    std::string listType() const { return window->runInputs().listType; }

    // Declared before the window, so that `today` and `saved` are destroyed after it: its
    // callbacks reach both through the fixture.
    Date today = kNewYearsEve;
    std::optional<Config> saved;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(WindowTest, OpensWithTheFixedLookAndNoFocus) {
    open();
    EXPECT_EQ(window->windowTitle(), QString("Kavri Bestellungen - Version ") + kVersion);
    EXPECT_GE(window->width(), 400);
    EXPECT_GE(window->height(), 400);
    // expandedTo takes the larger value in each direction, so equality means that the layout never
    // needs more than the minimum size.
    EXPECT_EQ(window->minimumSize(), window->minimumSizeHint().expandedTo(window->minimumSize()));
    auto* warning = find<QLabel>("warningLabel");
    EXPECT_EQ(warning->text(), "Dies ist keine offizielle Kavri Software!");
    EXPECT_TRUE(warning->font().bold());
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(user()->placeholderText(), "Benutzername");
    EXPECT_EQ(pass()->placeholderText(), "Passwort");
    EXPECT_EQ(user()->accessibleName(), "Benutzername");
    EXPECT_EQ(pass()->echoMode(), QLineEdit::Password);

    const auto dates = find<QWidget>("dates")->findChildren<QRadioButton*>();
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[0]->text().toStdString(), kLastYear);
    EXPECT_EQ(dates[1]->text().toStdString(), kThisYear);
    // Last year stands on the left on screen too, not only first in the list of children.
    EXPECT_LT(dates[0]->x(), dates[1]->x());
    EXPECT_EQ(dates[0]->width(), dates[1]->width());
    const auto options = find<QWidget>("options")->findChildren<QRadioButton*>();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0]->width(), options[1]->width());

    for (QWidget* input : {static_cast<QWidget*>(user()), static_cast<QWidget*>(pass())}) {
        EXPECT_FALSE(input->hasFocus());
    }
    // With no focus at the start, the first Tab lands on the user entry. The third goes from the
    // password straight to the check box, so the show button inside the entry is no stop.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(user()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(pass()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(remember()->hasFocus());
    QTest::keyClick(remember(), Qt::Key_Space);
    EXPECT_TRUE(remember()->isChecked());
}

TEST_F(WindowTest, PreFillsFromTheSettings) {
    open({"anna", "geheim", true});
    EXPECT_EQ(user()->text(), "anna");
    EXPECT_EQ(pass()->text(), "geheim");
    EXPECT_TRUE(remember()->isChecked());

    // Without the wish to remember, a password in the settings is not filled in, though the user
    // name still is.
    open({"anna", "geheim", false});
    EXPECT_EQ(user()->text(), "anna");
    EXPECT_EQ(pass()->text(), "");
    EXPECT_FALSE(remember()->isChecked());

    open();
    EXPECT_EQ(user()->text(), "");
    EXPECT_FALSE(remember()->isChecked());
}

TEST_F(WindowTest, HidesThePasswordAndItsCopiesUntilShown) {
    open({"anna", "geheim", true});
    // A marker on the clipboard: if it is still there after Copy and Cut, neither wrote anything.
    // Cut must not delete the hidden text either.
    QApplication::clipboard()->setText("before");
    pass()->setFocus();
    pass()->selectAll();
    QTest::keySequence(pass(), QKeySequence::Copy);
    QTest::keySequence(pass(), QKeySequence::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(pass()->text(), "geheim");

    auto* showHide = pass()->findChild<QAction*>("showPassword");
    ASSERT_NE(showHide, nullptr);
    // The same action toggles both ways: the first trigger shows the text and lets it be copied,
    // the second hides it again.
    showHide->trigger();
    EXPECT_EQ(pass()->echoMode(), QLineEdit::Normal);
    pass()->selectAll();
    QTest::keySequence(pass(), QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "geheim");
    showHide->trigger();
    EXPECT_EQ(pass()->echoMode(), QLineEdit::Password);
}

TEST_F(WindowTest, TheStartDateFollowsTheYearOptions) {
    // The leap day has no counterpart in 2027, so last year must come from the year alone: 2028 -
    // 1.
    for (const Date day : {kNewYearsEve, Date{2028, 2, 29}}) {
        today = day;
        open();
        const std::string thisYear = "01.01." + std::to_string(day.year);
        const std::string lastYear = "01.01." + std::to_string(day.year - 1);
        EXPECT_EQ(untilYear(), day.year);
        EXPECT_TRUE(option("dates", thisYear)->isChecked());

        tap(option("dates", lastYear));
        EXPECT_EQ(untilYear(), day.year - 1);
        EXPECT_FALSE(option("dates", thisYear)->isChecked());
        tap(option("dates", thisYear));
        EXPECT_EQ(untilYear(), day.year);
        tap(option("dates", lastYear));
        tap(option("dates", lastYear));  // clears the selection
        EXPECT_FALSE(option("dates", lastYear)->isChecked());
        EXPECT_FALSE(option("dates", thisYear)->isChecked());
        // No selection counts as last year, not as this year: 2025 on New Year's Eve 2026.
        EXPECT_EQ(untilYear(), day.year - 1);
    }
}

TEST_F(WindowTest, SpeaksToAssistiveTechnologyAsItLooks) {
    open();
    for (const char* group : {"dates", "options"}) {
        for (auto* button : find<QWidget>(group)->findChildren<QRadioButton*>()) {
            // A second tap can clear these options, unlike ordinary radio buttons, yet they must
            // still be announced as such.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->role(), QAccessible::RadioButton)
                << button->text().toStdString();
        }
    }
    const auto toggles = pass()->findChildren<QToolButton*>();
    ASSERT_EQ(toggles.size(), 1);
    // Asks anew on each call, because the name has to change along with the action's state.
    const auto name = [&] { return QAccessible::queryAccessibleInterface(toggles[0])->text(QAccessible::Name); };
    EXPECT_EQ(name(), "Passwort anzeigen");
    pass()->findChild<QAction*>("showPassword")->trigger();
    EXPECT_EQ(name(), "Passwort verbergen");
}

TEST_F(WindowTest, DecidesByTheOptionNotByItsDecoratedText) {
    open({"anna", "geheim", true});
    // A platform theme may add shortcut ampersands to the texts.
    QRadioButton* lastYear = option("dates", kLastYear);
    QRadioButton* all = option("options", std::string(kListTypeAllLabel));
    lastYear->setText("&" + lastYear->text());
    all->setText("&" + all->text());
    tap(lastYear);
    tap(all);
    EXPECT_EQ(untilYear(), 2025);
    // The tap on "all" has moved the selection away, so tapping the relabelled open option selects
    // it again instead of clearing it.
    option("options", std::string(kListTypeOpenLabel))->setText("&Nur offene Artikel");
    tap(option("options", "&Nur offene Artikel"));
    confirm();
    EXPECT_EQ(listType(), "offen");
}

TEST_F(WindowTest, TheModeComesFromTheSelectionAtConfirm) {
    struct Case {
        const char* name;
        std::vector<std::string_view> taps;
        const char* listType;
    };
    // The open option is preselected, so one tap on it clears the selection, and an empty
    // selection means "alle".
    const Case cases[] = {
        {"preselection", {}, "offen"},
        {"all", {kListTypeAllLabel}, "alle"},
        {"cleared", {kListTypeOpenLabel}, "alle"},
        {"all then open", {kListTypeAllLabel, kListTypeOpenLabel}, "offen"},
    };
    for (const Case& c : cases) {
        open({"anna", "geheim", true});
        // Before confirm the inputs say "alle", even though the open option is already selected.
        EXPECT_EQ(listType(), "alle") << c.name;
        for (const std::string_view option_ : c.taps) tap(option("options", std::string(option_)));
        confirm();
        EXPECT_TRUE(window->runInputs().submitted) << c.name;
        EXPECT_EQ(listType(), c.listType) << c.name;
    }
}

TEST_F(WindowTest, EmptyCredentialsShowTheErrorBoxAndKeepTheWindow) {
    // White space alone counts as empty in either field, including the no-break space (C2 A0) and
    // the ideographic space (E3 80 80).
    const std::pair<std::string, std::string> credentials[] = {
        {"   ", "geheim"}, {"\xC2\xA0\t", "geheim"}, {"anna", ""}, {"anna", " \xE3\x80\x80"}};
    for (const auto& [name, password] : credentials) {
        open();
        type(user(), name);
        type(pass(), password);
        // Makes sure the typing arrived, so that the error below comes from the white space and
        // not from lost characters.
        EXPECT_EQ(pass()->text().toStdString(), password);
        confirm();
        EXPECT_TRUE(errorShown()) << name << "/" << password;
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(saved.has_value());
        EXPECT_EQ(find<QLabel>("errorMessage")->text(), "Benutzername und Passwort dürfen nicht leer sein!");
        EXPECT_FALSE(find<QWidget>("content")->isEnabled());

        // Neither Escape nor a click elsewhere in the window closes the box; only its own button
        // does, and that also enables the content again.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(errorShown());
        QTest::mouseClick(find<QPushButton>("errorOk"), Qt::LeftButton);
        EXPECT_FALSE(errorShown());
        EXPECT_TRUE(find<QWidget>("content")->isEnabled());
        EXPECT_FALSE(window->runInputs().submitted);
    }
}

TEST_F(WindowTest, EnterInAnEntryDoesNotConfirm) {
    // Both fields are filled, so a confirm set off by Return or the keypad's Enter would succeed
    // and close the window.
    open({"anna", "geheim", true});
    QTest::keyClick(user(), Qt::Key_Return);
    QTest::keyClick(pass(), Qt::Key_Enter);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(saved.has_value());
}

TEST_F(WindowTest, ConfirmSavesTheTrimmedSettingsAndHandsOnTheTypedText) {
    // One confirm has two results: the callback gets both texts trimmed at the ends, while
    // runInputs keeps them exactly as typed. The space inside "geh eim" stays in both.
    open();
    QTest::keyClicks(user(), QString::fromUtf8(" anna\xC2\xA0"));
    QTest::keyClicks(pass(), " geh eim ");
    tap(remember());
    confirm();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Username, "anna");
    EXPECT_EQ(saved->Password, "geh eim");
    EXPECT_TRUE(saved->SavePassword);
    EXPECT_FALSE(window->isVisible());
    const RunInputs inputs = window->runInputs();
    EXPECT_TRUE(inputs.submitted);
    EXPECT_EQ(inputs.username, " anna\xC2\xA0");
    EXPECT_EQ(inputs.password, " geh eim ");
    EXPECT_EQ(inputs.listType, "offen");

    // Emptied so that the second half cannot pass on the record of the first.
    saved.reset();
    open({"anna", "geheim", true});
    // The box was ticked from the settings, so this unticks it: the saved password must be empty
    // although the entry still holds one.
    tap(remember());
    // Confirms by keyboard, with Space on the button, as the other way besides the mouse.
    QTest::keyClick(find<QPushButton>("loginBtn"), Qt::Key_Space);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Password, "");
    EXPECT_FALSE(saved->SavePassword);
}

TEST_F(WindowTest, ClosingWithoutConfirmSubmitsNothing) {
    // Valid credentials are filled in, so only the lack of a confirm keeps them from being
    // submitted.
    open({"anna", "geheim", true});
    window->close();
    EXPECT_FALSE(window->runInputs().submitted);
    EXPECT_FALSE(saved.has_value());
}

TEST(ErrorTitle, FollowsTheLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* title;
    };
    // The first non-empty one of LC_ALL, LC_MESSAGES and LANG gives the locale. A non-empty
    // LANGUAGE list then takes precedence, except when the locale is C or POSIX. The list goes by
    // its first language that has a title: "fr:de:en" skips French and gives "Fehler", "en_GB:de"
    // gives "Error".
    const Case cases[] = {
        {{}, "Error"},
        {{{"LANG", "de_DE.UTF-8"}}, "Fehler"},
        {{{"LANG", "de_AT"}}, "Fehler"},
        {{{"LANG", "de"}}, "Fehler"},
        {{{"LANG", "en_US.UTF-8"}}, "Error"},
        {{{"LANG", "fr_FR.UTF-8"}}, "Error"},
        {{{"LANG", "C"}}, "Error"},
        {{{"LANG", "POSIX"}, {"LANGUAGE", "de"}}, "Error"},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "Error"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_CH.UTF-8"}, {"LANG", "en_US"}}, "Fehler"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:de:en"}}, "Fehler"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_GB:de"}}, "Error"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, "Fehler"},
        {{{"LANG", "de_DE@euro"}}, "Fehler"},
    };
    for (const Case& c : cases) {
        // Answers like getenv, null for an unset name and "" for an empty one, without touching
        // the process's environment. The pointers stay valid because the case owns the strings.
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        std::string described;
        for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
        EXPECT_EQ(errorTitle(lookup).toStdString(), c.title) << described;
    }
}

}  // namespace
}  // namespace kavri
