// SPDX-License-Identifier: MIT
#include "app/application.h"

#include <QApplication>
#include <QMetaObject>
#include <cstdlib>

#include "settings/config.h"
#include "settings_ui/settings_window.h"

namespace kavri {

bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

RunInputs configmenu(const YearLabels& labels, const Clock& clock, SignalWatch& signalWatch) {
    // Qt reads no options from the real command line: the program has none.
    int argc = 1;
    char name[] = "kavri-orders";
    char* argv[] = {name, nullptr};
    QApplication myApp(argc, argv);

    const Config conf = loadConfig();
    SettingsWindow myWindow(conf, labels, clock, [](const Config& newConf) { saveConfig(newConf); });
    // As the window manager's close would: the signal's thread only queues it for the window's.
    signalWatch.closeWindowWith(
        [&myWindow] { QMetaObject::invokeMethod(&myWindow, &QWidget::close, Qt::QueuedConnection); });
    myWindow.show();
    QApplication::exec();
    signalWatch.closeWindowWith(nullptr);
    return myWindow.runInputs();
}

}  // namespace kavri
