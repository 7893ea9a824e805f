// SPDX-License-Identifier: MIT
#include "settings_ui/radio_group.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kavri {

RadioGroup::RadioGroup(const QStringList& options, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // A group that is not exclusive overrides the buttons' own exclusivity, so that the selected
    // option can be tapped away; the buttons stay auto-exclusive, which is what makes assistive
    // technology announce them as radio buttons.
    group_ = new QButtonGroup(this);
    group_->setExclusive(false);
    int widest = 0;
    for (const QString& option : options) {
        auto* button = new QRadioButton(option, this);
        button->setAccessibleName(option);
        group_->addButton(button, static_cast<int>(buttons_.size()));
        connect(button, &QRadioButton::clicked, this, [this, button] { onClicked(button); });
        widest = std::max(widest, button->sizeHint().width());
        buttons_.append(button);
        layout->addWidget(button, 1);
    }
    for (QRadioButton* button : buttons_) button->setMinimumWidth(widest);
}

void RadioGroup::preselect(int index) {
    for (QRadioButton* button : buttons_) button->setChecked(group_->id(button) == index);
}

int RadioGroup::selectedIndex() const {
    for (QRadioButton* button : buttons_) {
        if (button->isChecked()) return group_->id(button);
    }
    return -1;
}

void RadioGroup::onClicked(QRadioButton* button) {
    // The click has already toggled the button: unchecked now means it was the selected one.
    if (!button->isChecked()) {
        emit changed(-1);
        return;
    }
    for (QRadioButton* other : buttons_) {
        if (other != button) other->setChecked(false);
    }
    emit changed(group_->id(button));
}

}  // namespace kavri
