// SPDX-License-Identifier: MIT
// Options side by side, each as wide as the widest. A tap on another option selects it; a tap on
// the selected one clears the selection. Both report the new selection ("" when cleared).
#pragma once

#include <QStringList>
#include <QWidget>

class QRadioButton;

namespace kavri {

class RadioGroup : public QWidget {
    Q_OBJECT
public:
    explicit RadioGroup(const QStringList& options, QWidget* parent = nullptr);

    // Selects `option` without reporting it.
    void preselect(const QString& option);
    [[nodiscard]] QString selected() const;
    [[nodiscard]] const QList<QRadioButton*>& buttons() const { return buttons_; }

signals:
    void changed(const QString& selected);

private:
    void onClicked(QRadioButton* button);

    QList<QRadioButton*> buttons_;
};

}  // namespace kavri
