// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "testmain.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"

#include <QAccessible>
#include <QTest>

using namespace chimlark;
using namespace chimlark::test;

namespace {

//! Every accessible object below the interface, depth first, as "role name" lines.
void collect(QAccessibleInterface* face, QList<QAccessibleInterface*>& found)
{
    found.append(face);
    for (int i = 0; i < face->childCount(); ++i) {
        if (QAccessibleInterface* child = face->child(i))
            collect(child, found);
    }
}

} // namespace

//! The main window's accessible tree, as the accessibility bridge reads it.
class AccessibleTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void rolesAndNamesSayWhatEachControlIs();
    void neitherTheMeasuringLabelNorAColumnNumberIsRead();
};

void AccessibleTreeTest::rolesAndNamesSayWhatEachControlIs()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), w.windowTitle());

    QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(&w.spnWave());
    QCOMPARE(spin->role(), QAccessible::SpinBox);
    // Its two arrows, the focus frame that only draws left out.
    QCOMPARE(spin->childCount(), 2);
    QCOMPARE(spin->child(0)->text(QAccessible::Name), QStringLiteral("前のファイル"));
    QCOMPARE(spin->child(1)->text(QAccessible::Name), QStringLiteral("次のファイル"));

    QAccessibleInterface* drives = QAccessible::queryAccessibleInterface(&w.drvWave());
    QCOMPARE(drives->role(), QAccessible::ComboBox);
    QCOMPARE(drives->text(QAccessible::Name), QStringLiteral("ドライブ"));
    QCOMPARE(drives->text(QAccessible::Value), w.drvWave().currentText());
    QVERIFY(!w.drvWave().currentText().isEmpty());
    // The list that drops down is still there to read the drives from.
    QCOMPARE(drives->childCount(), 1);
    QCOMPARE(drives->child(0)->object(), w.drvWave().view());
    QCOMPARE(drives->indexOfChild(drives->child(0)), 0);
    QCOMPARE(drives->child(0)->childCount(), w.drvWave().count());
}

void AccessibleTreeTest::neitherTheMeasuringLabelNorAColumnNumberIsRead()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    QList<QAccessibleInterface*> all;
    collect(QAccessible::queryAccessibleInterface(&w), all);
    QStringList names;
    for (QAccessibleInterface* face : all)
        names.append(face->text(QAccessible::Name));
    QVERIFY2(!names.contains(QStringLiteral("愛")), qPrintable(names.join(u'|')));
    QVERIFY2(!names.contains(QStringLiteral("1")), qPrintable(names.join(u'|')));
    // What the window lists it can also find again.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    for (int i = 0; i < window->childCount(); ++i)
        QCOMPARE(window->indexOfChild(window->child(i)), i);
    QCOMPARE(window->indexOfChild(QAccessible::queryAccessibleInterface(&w.lblCheckFontSize())), -1);
    QCOMPARE(w.dirWave().headerItem()->text(0), QStringLiteral("ディレクトリ"));
}

CHIMLARK_TEST_MAIN(AccessibleTreeTest)
#include "accessibletreetest.moc"
