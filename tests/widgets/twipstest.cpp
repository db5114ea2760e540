// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/twips.h"

#include "testmain.h"

#include <QTest>
#include <QWidget>

using namespace chimlark;

// Checks the conversion between twips, 1440 to the inch, and pixels, first on bare numbers and
// then through widget geometry. The DPI is state shared by all the slots, so the table-driven ones
// set theirs before converting. Qt Test calls a _data slot first, then runs the matching test once
// per row.
class TwipsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test row, even a failed one, so an override cannot leak into
    // the next.
    void cleanup() { twips::setDpiOverride(0); }

    void screenDpiByDefault();
    void toPixels_data();
    void toPixels();
    void childGeometry_data();
    void childGeometry();
    void fixedWindowStaysFixed();
};

void TwipsTest::screenDpiByDefault()
{
    // The test environment fixes the screen at 96 DPI.
    QCOMPARE(twips::dpi(), 96.0);
    twips::setDpiOverride(144);
    QCOMPARE(twips::dpi(), 144.0);
    // Zero means no override, not a DPI of zero; cleanup() relies on this.
    twips::setDpiOverride(0);
    QCOMPARE(twips::dpi(), 96.0);
}

void TwipsTest::toPixels_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");

    QTest::newRow("96: an inch") << 96.0 << 1440.0 << 96;
    QTest::newRow("96: one pixel") << 96.0 << 15.0 << 1;
    // A pixel at 96 DPI is 1440 / 96 = 15 twips, so 7 is 0.47 pixel and 8 is 0.53: the two rows
    // pin rounding to nearest.
    QTest::newRow("96: below half") << 96.0 << 7.0 << 0;
    QTest::newRow("96: above half") << 96.0 << 8.0 << 1;
    QTest::newRow("96: glyph width") << 96.0 << 240.0 << 16;
    QTest::newRow("96: glyph height") << 96.0 << 255.0 << 17;
    QTest::newRow("96: window width") << 96.0 << 7485.0 << 499;
    QTest::newRow("96: fraction") << 96.0 << 7485.5 << 499;
    QTest::newRow("96: zero") << 96.0 << 0.0 << 0;
    QTest::newRow("96: negative") << 96.0 << -120.0 << -8;
    QTest::newRow("120: an inch") << 120.0 << 1440.0 << 120;
    QTest::newRow("120: below half") << 120.0 << 5.0 << 0;
    QTest::newRow("120: above half") << 120.0 << 7.0 << 1;
    QTest::newRow("120: 100") << 120.0 << 100.0 << 8;
    // At 12 twips to the pixel, 7485 / 12 = 623.75, which rounds up.
    QTest::newRow("120: window width") << 120.0 << 7485.0 << 624;
    QTest::newRow("144: an inch") << 144.0 << 1440.0 << 144;
    QTest::newRow("144: glyph") << 144.0 << 240.0 << 24;
    QTest::newRow("144: window height") << 144.0 << 5490.0 << 549;
    QTest::newRow("72: a point") << 72.0 << 20.0 << 1;
}

void TwipsTest::toPixels()
{
    QFETCH(double, dpi);
    QFETCH(double, twips);
    QFETCH(int, pixels);
    twips::setDpiOverride(dpi);
    // The check back allows 720 / dpi twips, half a pixel: 7.5 at 96 DPI, where 8 twips return as
    // 15, 7 off.
    QCOMPARE(twips::toPixels(twips), pixels);
    // Back to twips: within half a pixel of what was written.
    if (twips != 0)
        QVERIFY(qAbs(twips::fromPixels(pixels) - twips) <= 720.0 / dpi + 1e-9);
}

void TwipsTest::childGeometry_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QRect>("pixels");

    // These are 120, 240, 1200 and 360 twips divided by 15, 12 or 10. All divide exactly, so
    // childGeometry() can expect the same twips back.
    QTest::newRow("96") << 96.0 << QRect(8, 16, 80, 24);
    QTest::newRow("120") << 120.0 << QRect(10, 20, 100, 30);
    QTest::newRow("144") << 144.0 << QRect(12, 24, 120, 36);
}

void TwipsTest::childGeometry()
{
    QFETCH(double, dpi);
    QFETCH(QRect, pixels);
    twips::setDpiOverride(dpi);
    QWidget window;
    QWidget child(&window);
    twips::setGeometry(child, 120, 240, 1200, 360);
    QCOMPARE(child.geometry(), pixels);
    QCOMPARE(twips::Left(child), 120.0);
    QCOMPARE(twips::Top(child), 240.0);
    QCOMPARE(twips::Width(child), 1200.0);
    QCOMPARE(twips::Height(child), 360.0);

    twips::setTop(child, 480);
    twips::setLeft(child, 0);
    twips::setWidth(child, 2400);
    twips::setHeight(child, 720);
    QCOMPARE(child.geometry(), QRect(0, pixels.y() * 2, pixels.width() * 2, pixels.height() * 2));
}

void TwipsTest::fixedWindowStaysFixed()
{
    QWidget window;
    window.setFixedSize(200, 100);
    // A fixed size has equal minimum and maximum, so both must move or the width would stay
    // clamped at 200. At 96 DPI, 4320 / 15 = 288.
    twips::setWidth(window, 1440 * 3);
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.frameGeometry().width(), 288);
    QCOMPARE(twips::Width(window), 1440.0 * 3);
}

CHIMLARK_TEST_MAIN(TwipsTest)
#include "twipstest.moc"
