// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The anchor of the start-up bench: a bare Qt Widgets window of the main window's size.
#include "startup_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    startup_probe::install();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Chimlark32"));
    window.resize(500, 366);
    window.show();
    return QApplication::exec();
}
