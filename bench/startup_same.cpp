// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// A third anchor of the start-up bench: a window with the same kinds of widgets as the program's,
// the same captions in the same face and the theme's folder icons, and no program logic (no
// settings, no folder read, no services).
#include "startup_probe.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <vector>

// Builds one window on the stack of main, with literal positions and texts in place of layouts and
// data, then shows it and enters the event loop. The event filter on the application watches the
// widgets' events, prints the elapsed time once the first frame is done and ends the process from
// inside exec, so on that path no destructor here runs.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Needs the QApplication above, since the filter is installed on the application's instance,
    // and must come before show() so that the first paint is not missed.
    startup_probe::install();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Chimlark32:ＷＡＶＥファイルをどんどん聞く"));
    window.resize(500, 366);
    const QFont font = chimlark::controlFont();
    window.setFont(font);

    // Parents are declared before their children throughout, so the children are destroyed first
    // and detach themselves; a parent never deletes a widget that lives on the stack.
    QGroupBox folder(QStringLiteral("ＷＡＶＥファイルの格納ディレクトリの指定(&Directory)"), &window);
    folder.setGeometry(7, 21, 414, 190);
    QTreeWidget directories(&folder);
    directories.setHeaderHidden(true);
    directories.setGeometry(14, 28, 225, 122);
    const QIcon open = window.style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = window.style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The items are on the heap because the tree owns them: root belongs to the tree, tmp to root.
    auto* root = new QTreeWidgetItem(&directories, {QStringLiteral("/")});
    root->setIcon(0, open);
    auto* tmp = new QTreeWidgetItem(root, {QStringLiteral("tmp")});
    tmp->setIcon(0, closed);
    directories.expandAll();
    QComboBox drives(&folder);
    drives.addItem(QStringLiteral("/"));
    drives.setGeometry(14, 154, 225, 21);
    QListWidget files(&folder);
    files.addItem(QStringLiteral("take1.wav"));
    files.setGeometry(252, 28, 148, 106);
    QPushButton play(QStringLiteral("鳴らす(&Wave)"), &folder);
    play.setGeometry(252, 147, 113, 29);
    QToolButton up(&folder), down(&folder);
    up.setArrowType(Qt::UpArrow);
    down.setArrowType(Qt::DownArrow);
    up.setGeometry(371, 140, 36, 25);
    down.setGeometry(371, 165, 36, 25);

    QGroupBox copy(QStringLiteral("コピー先のディレクトリ(C&opyDirectory)"), &window);
    copy.setGeometry(7, 217, 414, 57);
    QLineEdit destination(&copy);
    destination.setGeometry(7, 21, 288, 29);
    QPushButton browse(QStringLiteral("参照(&Browse)..."), &copy);
    browse.setGeometry(301, 21, 106, 29);

    QPlainTextEdit log(&window);
    log.setGeometry(7, 280, 414, 27);
    const char16_t* const captions[] = {u"コピー(&Copy)", u"削除(&Delete)", u"改名(&Rename)", u"終了(e&Xit)",
                                        u"ﾍﾙﾌﾟ(&?)"};
    // Held by pointer because a QPushButton can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<QPushButton>> buttons;
    int x = 7;
    for (const char16_t* caption : captions) {
        buttons.push_back(std::make_unique<QPushButton>(QString::fromUtf16(caption), &window));
        buttons.back()->setGeometry(x, 315, 92, 30);
        // 92 wide plus a gap of 6: the buttons start at 7, 105, 203, 301 and 399, and the last
        // ends at 491, inside the width of 500.
        x += 98;
    }
    QLabel credits(QStringLiteral("Chimlark32 The Chimlark32 developers"), &window);
    credits.move(7, 350);
    window.show();
    return QApplication::exec();
}
