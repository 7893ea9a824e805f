// SPDX-License-Identifier: MIT
#include "settings/radio_group.h"

#include <QHBoxLayout>
#include <QRadioButton>

namespace kavri {

RadioGroup::RadioGroup(const QStringList& options, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    int widest = 0;
    for (const QString& option : options) {
        auto* button = new QRadioButton(option, this);
        // Exclusivity is kept here, so that the selected option can be tapped away.
        button->setAutoExclusive(false);
        button->setAccessibleName(option);
        connect(button, &QRadioButton::clicked, this, [this, button] { onClicked(button); });
        widest = std::max(widest, button->sizeHint().width());
        buttons_.append(button);
        layout->addWidget(button, 1);
    }
    for (QRadioButton* button : buttons_) button->setMinimumWidth(widest);
}

void RadioGroup::preselect(const QString& option) {
    for (QRadioButton* button : buttons_) button->setChecked(button->text() == option);
}

QString RadioGroup::selected() const {
    for (const QRadioButton* button : buttons_) {
        if (button->isChecked()) return button->text();
    }
    return {};
}

void RadioGroup::onClicked(QRadioButton* button) {
    // The click has already toggled the button: unchecked now means it was the selected one.
    if (!button->isChecked()) {
        emit changed(QString());
        return;
    }
    for (QRadioButton* other : buttons_) {
        if (other != button) other->setChecked(false);
    }
    emit changed(button->text());
}

}  // namespace kavri
