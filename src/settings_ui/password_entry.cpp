// SPDX-License-Identifier: MIT
#include "settings_ui/password_entry.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kavri {

namespace {

// An eye, crossed out for "hide", drawn here so that the button needs no icon theme.
QIcon eyeIcon(bool crossed, const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.5));
    QPainterPath outline;
    outline.moveTo(3, 16);
    outline.quadTo(16, 3, 29, 16);
    outline.quadTo(16, 29, 3, 16);
    painter.drawPath(outline);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    if (crossed) painter.drawLine(6, 26, 26, 6);
    return QIcon(pixmap);
}

}  // namespace

PasswordEntry::PasswordEntry(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setEchoMode(QLineEdit::Password);
    setStyleSheet("QLineEdit { lineedit-password-character: 8226; }");  // "•"
    showHide_ = addAction(eyeIcon(false, palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    showHide_->setObjectName("showPassword");
    // The text is what a screen reader calls the button; the button itself shows only the icon.
    showHide_->setText("Passwort anzeigen");
    connect(showHide_, &QAction::triggered, this, &PasswordEntry::toggleShown);
}

void PasswordEntry::toggleShown() {
    const bool hidden = echoMode() == QLineEdit::Password;
    setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    showHide_->setIcon(eyeIcon(hidden, palette().color(QPalette::Text)));
    showHide_->setText(hidden ? "Passwort verbergen" : "Passwort anzeigen");
}

void PasswordEntry::keyPressEvent(QKeyEvent* event) {
    // QLineEdit's own Cut deletes the hidden selection even though it copies nothing.
    if (echoMode() != QLineEdit::Normal && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Copy))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace kavri
