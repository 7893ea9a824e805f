// SPDX-License-Identifier: MIT
// Options side by side, each as wide as the widest. A tap on another option selects it; a tap on
// the selected one clears the selection. Both report the new selection by its index (-1 when
// cleared), which does not depend on how a theme decorates the texts.
#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

namespace kavri {

class RadioGroup : public QWidget {
    Q_OBJECT
public:
    explicit RadioGroup(const QStringList& options, QWidget* parent = nullptr);

    // Selects option `index` without reporting it.
    void preselect(int index);
    // The selected option's index; -1 when none is selected.
    [[nodiscard]] int selectedIndex() const;
    [[nodiscard]] const QList<QRadioButton*>& buttons() const { return buttons_; }

signals:
    // moc writes the signal's body with parameter names of its own.
    void changed(int selectedIndex);  // NOLINT(readability-inconsistent-declaration-parameter-name)

private:
    void onClicked(QRadioButton* button);

    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};

}  // namespace kavri
