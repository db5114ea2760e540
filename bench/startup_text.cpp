// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// A second anchor of the start-up bench: the bare window with the text it must draw, a frame's
// caption in the interface's face. The bare window draws nothing, so it never starts fontconfig,
// matches a face or loads a glyph.
#include "startup_probe.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    startup_probe::install();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Chimlark32"));
    window.resize(500, 366);
    QLabel label(QStringLiteral("ＷＡＶＥファイルの格納ディレクトリの指定(&Directory)"), &window);
    label.setFont(chimlark::controlFont());
    label.move(10, 10);
    window.show();
    return QApplication::exec();
}
