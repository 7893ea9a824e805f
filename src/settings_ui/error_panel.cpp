// SPDX-License-Identifier: MIT
#include "settings_ui/error_panel.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kavri {

namespace {

// Builds a translucent layer with a fixed-width box in its middle. It stays hidden until
// showMessage() fills in the texts, disables the covered widget and raises the layer above its
// siblings. The OK handler undoes this by hiding the layer and enabling the covered widget again.
// paintEvent() paints only the dimming, and the box, being a child widget, is drawn over it.
constexpr int kBoxWidth = 320;
constexpr int kBoxMargin = 12;

}  // namespace

ErrorPanel::ErrorPanel(QWidget* covered, QWidget* parent) : QWidget(parent), covered_(covered) {
    setObjectName("errorPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);

    auto* box = new QFrame(this);
    box->setObjectName("errorBox");
    box->setFrameShape(QFrame::StyledPanel);
    // A plain frame paints no background of its own, so without this the dimming would show
    // through behind the texts.
    box->setAutoFillBackground(true);
    box->setFixedWidth(kBoxWidth);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    layout->setContentsMargins(kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin);

    auto* icon = new QLabel(box);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size));
    icon->setAlignment(Qt::AlignHCenter);
    icon->setMinimumHeight(size);
    title_ = new QLabel(box);
    title_->setObjectName("errorTitle");
    title_->setAlignment(Qt::AlignHCenter);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    message_ = new QLabel(box);
    message_->setObjectName("errorMessage");
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    ok_ = new QPushButton("OK", box);
    ok_->setObjectName("errorOk");
    connect(ok_, &QPushButton::clicked, this, [this] {
        hide();
        covered_->setEnabled(true);
    });

    layout->addWidget(icon);
    layout->addWidget(title_);
    layout->addWidget(message_);
    layout->addWidget(ok_, 0, Qt::AlignHCenter);
    // The equal stretches above and below keep the box vertically centred.
    outer->addStretch();
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch();
    // A child that is not explicitly hidden would appear together with its parent window.
    hide();
}

void ErrorPanel::showMessage(const QString& title, const QString& message) {
    title_->setText(title);
    message_->setText(message);
    // A word-wrapped label in a centred box gets no height for its second line unless told.
    message_->setFixedHeight(message_->heightForWidth(kBoxWidth - 2 * kBoxMargin));
    setAccessibleName(title);
    setAccessibleDescription(message);
    // A disabled window part takes neither clicks nor keys, and Tab cannot reach it.
    covered_->setEnabled(false);
    show();
    raise();
    // With the focus on the button, the space bar dismisses the box without a mouse.
    ok_->setFocus();
}

void ErrorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black at alpha 110 of 255, about 43 percent, leaves the window readable underneath.
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
}

}  // namespace kavri
