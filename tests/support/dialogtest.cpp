// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "dialogtest.h"

#include "widgets/fonts.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace chimlark::test {

void DialogTest::openOwner()
{
    // The tree comes first because the fakes take their settings directory from it.
    dir = std::make_unique<TestDir>();
    fakes = std::make_unique<FakeServiceSet>(dir->filePath(QStringLiteral("config")));
    owner = std::make_unique<QWidget>();
    owner->setFont(controlFont());
    owner->show();
}

void DialogTest::closeOwner()
{
    // Taken down in the reverse order of openOwner(), so the directory is removed only after the
    // settings store that was given a path in it.
    owner.reset();
    fakes.reset();
    dir.reset();
}

void DialogTest::showActive(QDialog& dialog)
{
    dialog.show();
    dialog.activateWindow();
    // A failed QVERIFY returns from this helper only; the calling test goes on unless it checks
    // for the failure itself.
    QVERIFY(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
}

void DialogTest::verifyDialogWindow(const QDialog& dialog)
{
    const Qt::WindowFlags flags = dialog.windowFlags();
    // Compares the whole type field, since Qt::Dialog includes the Qt::Window bit and a single
    // flag test could match other window types.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

} // namespace chimlark::test
