// SPDX-License-Identifier: MIT
// A password field: every character shown as "•", a button at its end that shows or hides the
// text, and no copying or cutting while the text is hidden.
#pragma once

#include <QLineEdit>

class QAction;

namespace kavri {

class PasswordEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEntry(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggleShown();

    QAction* showHide_;
};

}  // namespace kavri
