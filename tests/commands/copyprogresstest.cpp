// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/frmcopyprogress.h"
#include "core/filenames.h"
#include "services/fileservice.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace chimlark;

namespace {

//! A copy that tells its total and a first count, then waits to be cancelled (ten seconds at most).
class WaitingCopy : public FileService
{
public:
    explicit WaitingCopy(qint64 total) : m_total(total) {}

    void copy(const QString&, const QString&, CopyProgress* progress) override
    {
        progress->started(m_total, true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (progress->advanced(m_total / 9) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        throw CopyCancelled();
    }
    bool isSameFile(const QString&, const QString&) override { return false; }
    void removePermanently(const QString&) override {}
    void rename(const QString&, const QString&) override {}
    int attributes(const QString&) override { return Normal; }
    void setAttributes(const QString&, int) override {}
    bool exists(const QString&) override { return false; }

private:
    qint64 m_total;
};

// Measurements taken by the timer while the window is up and checked after copy() has returned. A
// failing QVERIFY inside the timer's lambda would leave just the lambda, not the test.
struct Seen
{
    QRect window;
    QRect label;
    QRect bar;
    QRect cancel;
    QString labelText;
    QString labelToolTip;
    QString barText;
    int labelTextWidth = 0;
    int countsWidth = 0;
    int titleWidth = 0;
};

} // namespace

//! The copy's progress window as it shows: sized to what it must show.
class CopyProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void fitsItsContent_data();
    void fitsItsContent();
};

void CopyProgressTest::fitsItsContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("unit"); // the font units' width and height in twips; 0: none measured
    QTest::newRow("short name, 400 MB") << QStringLiteral("a.wav") << qint64(419430444) << 0;
    QTest::newRow("short name, 400 MB, in units") << QStringLiteral("a.wav") << qint64(419430444) << 240;
    // 83 characters of three UTF-8 bytes each make 249, and ".wav" adds 4, giving 253 bytes. Such
    // a name is too wide to show whole, so it exercises the shortened label.
    QTest::newRow("253-byte Japanese name, 1.2 GB")
        << QString(83, QChar(0x3042)) + QStringLiteral(".wav") << qint64(1258291200) << 0;
    QTest::newRow("253-byte Japanese name, in units")
        << QString(83, QChar(0x3042)) + QStringLiteral(".wav") << qint64(1258291200) << 240;
    // The bytes ff and fe are not valid UTF-8, so this name goes through decodeFileName() here and
    // displayFileName() in the check.
    QTest::newRow("name not UTF-8, small file") << decodeFileName("take \xff\xfe.wav") << qint64(1000) << 0;
}

void CopyProgressTest::fitsItsContent()
{
    QFETCH(QString, name);
    QFETCH(qint64, total);
    QFETCH(int, unit);
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    frmCopyProgress::setShowDelay(std::chrono::milliseconds(0));
    WaitingCopy files(total);
    Seen seen;
    bool looked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The dialog is built after this lambda, so it is looked up through its parent; ticks
        // before it is visible and cancellable are skipped.
        auto* dialog = owner.findChild<frmCopyProgress*>();
        if (looked || !dialog || !dialog->isVisible() || !dialog->cmdCancel().isEnabled())
            return;
        looked = true;
        auto* label = dialog->findChild<QLabel*>();
        seen.window = dialog->geometry();
        seen.label = label->geometry();
        seen.bar = dialog->barProgress().geometry();
        seen.cancel = dialog->cmdCancel().geometry();
        seen.labelText = label->text();
        seen.labelToolTip = label->toolTip();
        seen.labelTextWidth = label->fontMetrics().horizontalAdvance(label->text());
        seen.barText = dialog->barProgress().text();
        const QLocale locale;
        // Measures the widest text the bar will need, with the total on both sides. At this moment
        // the count is smaller: for 419430444 it is 46603382, one digit shorter.
        seen.countsWidth = dialog->barProgress().fontMetrics().horizontalAdvance(
            locale.toString(total) + QStringLiteral(" / ") + locale.toString(total));
        seen.titleWidth = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle());
        // Ends the waiting copy: advanced() then returns false, and copy() below reports the
        // cancellation by returning false.
        dialog->reject();
    });
    poll.start(5);
    frmCopyProgress dialog(name, &owner, {.width = qint16(unit), .height = qint16(unit)});
    QVERIFY(!dialog.copy(files, QStringLiteral("/nowhere/a.wav"), QStringLiteral("/nowhere/b.wav")));
    poll.stop();
    // Without this, a window that never appeared would be judged on the empty rectangles of Seen.
    QVERIFY(looked);

    // The title, the counts of the whole file and the name (or its middle-cut form) all fit.
    QVERIFY2(seen.window.width() >= seen.titleWidth, qPrintable(QString::number(seen.window.width())));
    // Asks for one font height of room on either side of the counts.
    QVERIFY2(seen.bar.width() >= seen.countsWidth + 2 * QFontMetrics(dialog.font()).height(),
             qPrintable(QStringLiteral("%1 < %2").arg(seen.bar.width()).arg(seen.countsWidth)));
    QVERIFY2(seen.labelTextWidth <= seen.label.width(), qPrintable(seen.labelText));
    const QString shown = displayFileName(name);
    // A shortened label must keep the first character and the last two around an ellipsis, U+2026,
    // and offer the full name as its tooltip.
    if (seen.labelText != shown) {
        QVERIFY2(seen.labelText.contains(QChar(0x2026)), qPrintable(seen.labelText));
        QVERIFY(seen.labelText.startsWith(shown.left(1)));
        QVERIFY(seen.labelText.endsWith(shown.right(2)));
        QCOMPARE(seen.labelToolTip, shown);
    }
    // One under the other, inside the window, Cancel at the right.
    const QRect inside(QPoint(0, 0), seen.window.size());
    for (const QRect& control : {seen.label, seen.bar, seen.cancel})
        QVERIFY(inside.contains(control));
    // QRect::bottom() is the last row inside the rectangle, so controls may touch but not overlap.
    QVERIFY(seen.label.bottom() < seen.bar.top());
    QVERIFY(seen.bar.bottom() < seen.cancel.top());
    // Allows one pixel for rounding.
    QVERIFY(std::abs(seen.cancel.right() - seen.bar.right()) <= 1);
    if (unit > 0) {
        // In the units, as the other windows, here 240 twips (16 px) both: a margin of W, the
        // first row 0.5 H down, rows of 1.5 H (24 px), at least 24 W (384 px) wide, Cancel 6 W by
        // 2 H (96 x 32 px).
        QCOMPARE(unit, 240);
        QCOMPARE(seen.label.x(), 16);
        QCOMPARE(seen.label.y(), 8);
        QCOMPARE(seen.label.height(), 24);
        QCOMPARE(seen.bar.x(), seen.label.x());
        QCOMPARE(seen.bar.width(), seen.label.width());
        // 24 W is 384 px; one pixel less is accepted for rounding.
        QVERIFY(seen.label.width() >= 383);
        QCOMPARE(seen.cancel.width(), 96);
        QCOMPARE(seen.cancel.height(), 32);
    }
}

CHIMLARK_TEST_MAIN(CopyProgressTest)
#include "copyprogresstest.moc"
