// SPDX-License-Identifier: MIT
// A modal error box inside a window: it covers and dims the window, which takes no input while
// it shows, and only its "OK" button dismisses it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kavri {

class ErrorPanel : public QWidget {
    Q_OBJECT
public:
    // `covered` is the part of the window that is dimmed and disabled while the box shows.
    ErrorPanel(QWidget* covered, QWidget* parent);

    void showMessage(const QString& title, const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* covered_;
    QLabel* title_;
    QLabel* message_;
    QPushButton* ok_;
};

}  // namespace kavri
