// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layout/fontunits.h"
#include "core/platformerror.h"
#include "testmain.h"
#include "widgets/fonts.h"
#include "widgets/label.h"
#include "widgets/twips.h"

#include <QFontInfo>
#include <QTest>

#include <limits>
#include <optional>

using namespace chimlark;

namespace {

//! Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Counting begins here, so a widget already on screen starts at zero. Qt drops the filter by
    // itself when either object is destroyed, so neither has to outlive the other.
    explicit ShowCounter(QWidget& widget) { widget.installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // The base class returns false, so the event still reaches the widget and watching does
        // not alter what is tested.
        return QObject::eventFilter(watched, event);
    }
};

//! The label as the main window builds it: AutoSize, in a shown window.
struct LabelFixture
{
    // The label is created before the window is shown because showing a parent also shows its
    // existing children, while a child added to a visible window stays hidden. The window owns the
    // label, so the raw pointer needs no delete.
    LabelFixture()
    {
        window.resize(200, 100);
        label = new Label(QStringLiteral("x"), &window);
        label->setAutoSize(true);
        window.show();
    }

    QWidget window;
    Label* label;
};

} // namespace

class FontUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and data row, failed ones included, so the scale
    // set by realMeasurement cannot leak into the next row.
    void cleanup() { twips::setDpiOverride(0); }

    void rounding_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("expected");
        // An exact half goes to the even neighbour: 240.5 lies between 240 and 241 and gives 240,
        // while 241.5 gives 242. Rounding halves upwards would fail the first of these rows,
        // cutting off the fraction the second.
        QTest::newRow("half below even") << 240.5 << 240;
        QTest::newRow("half below odd") << 241.5 << 242;
        QTest::newRow("just under a half") << 240.49 << 240;
        QTest::newRow("just over a half") << 240.51 << 241;
        QTest::newRow("whole") << 255.0 << 255;
        QTest::newRow("zero half") << 0.5 << 0;
        QTest::newRow("negative half to even") << -1.5 << -2;
        QTest::newRow("negative half to even zero") << -0.5 << 0;
        // The value is already above 32767, the largest signed 16-bit number, yet rounds back into
        // range, so the limit applies to the rounded result and not to the input.
        QTest::newRow("largest unit") << 32767.4 << 32767;
        QTest::newRow("half below the largest even") << 32766.5 << 32766;
        QTest::newRow("smallest unit") << -32768.5 << -32768;
    }

    void rounding()
    {
        QFETCH(double, twips);
        QFETCH(int, expected);
        QCOMPARE(int(roundTwipsToUnit(twips)), expected);
    }

    void roundingOverflows_data()
    {
        QTest::addColumn<double>("twips");
        // The neighbours are 32767 and 32768. The even one is 32768, one past the limit, whereas
        // 32766.5 in the table above falls to 32766 and fits.
        QTest::newRow("half above the largest rounds up to even") << 32767.5;
        QTest::newRow("past the range") << 40000.0;
        QTest::newRow("below the range") << -32769.0;
        // This does not fit an int either, so the range has to be tested while the value is still
        // a double.
        QTest::newRow("beyond int") << 1e12;
        // Every ordering comparison with NaN is false, so a test for "too small or too large"
        // alone would let it through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }

    void roundingOverflows()
    {
        QFETCH(double, twips);
        try {
            roundTwipsToUnit(twips);
            // Reached only when the call returns normally.
            QFAIL("no overflow error");
        } catch (const PlatformError& error) {
            QCOMPARE(error.code(), PlatformError::Code::Overflow);
        }
    }

    // The measured label size goes through the same rounding into the two units.
    void measuredUnits_data()
    {
        QTest::addColumn<QSizeF>("measured");
        QTest::addColumn<int>("fontWidth");
        QTest::addColumn<int>("fontHeight");
        QTest::newRow("IPAPGothic at 96 dpi") << QSizeF(240, 255) << 240 << 255;
        QTest::newRow("240.5 gives 240") << QSizeF(240.5, 255) << 240 << 255;
        // One row rounds in both directions, the width up to 242 and the height down to 254, so
        // each dimension is seen to be rounded by itself.
        QTest::newRow("241.5 gives 242") << QSizeF(241.5, 254.5) << 242 << 254;
        QTest::newRow("height half to even upwards") << QSizeF(239.5, 255.5) << 240 << 256;
    }

    void measuredUnits()
    {
        QFETCH(QSizeF, measured);
        QFETCH(int, fontWidth);
        QFETCH(int, fontHeight);
        LabelFixture fixture;
        // The callback stands in for the real measurement, which makes the result independent of
        // the installed fonts.
        const FontUnits units = MeasureFontUnits(*fixture.label, [&](const Label&) { return measured; });
        QCOMPARE(int(units.width), fontWidth);
        QCOMPARE(int(units.height), fontHeight);
    }

    // What the label holds when it is measured: hidden, the reference glyph in the 12 point face.
    void labelWhenMeasured()
    {
        LabelFixture fixture;
        // Family, size, weight and slant all differ from what the measurement needs, so the checks
        // below fail if any of them is left over from the label's earlier font.
        fixture.label->setLabelFont(QFont(QStringLiteral("DejaVu Sans"), 30, QFont::Bold, true));
        // Without a visible label at the start, the later checks for a hidden one would prove
        // nothing.
        QVERIFY(fixture.label->isVisible());
        ShowCounter counter(*fixture.label);
        struct Seen
        {
            bool hidden;
            QString caption;
            QFont font;
            QSize size;
        };
        std::optional<Seen> seen;

        // The state is copied inside the callback, since only there is it certain to be the state
        // at the moment of measuring.
        MeasureFontUnits(*fixture.label, [&](const Label& label) {
            seen = Seen{label.isHidden(), label.Caption(), label.font(), label.size()};
            return QSizeF(240, 255);
        });

        // An empty optional means the callback never ran, and reading it below would be undefined.
        QVERIFY(seen);
        QVERIFY(seen->hidden);
        QCOMPARE(seen->caption, QStringLiteral("愛"));
        QCOMPARE(seen->font.families(), gothicFamilies());
        QCOMPARE(seen->font.pointSizeF(), 12.0);
        QVERIFY(!seen->font.bold());
        QVERIFY(!seen->font.italic());
        // AutoSize has already fitted the label to the new caption and font.
        const QFontMetrics metrics(seen->font);
        QCOMPARE(seen->size, QSize(metrics.horizontalAdvance(seen->caption), metrics.height()));
        QVERIFY(fixture.label->isHidden());
        // Being hidden at the end would not reveal a brief reappearance in between; the count
        // does.
        QCOMPARE(counter.shows, 0);
    }

    void overflowFailsWithTheLabelHidden()
    {
        LabelFixture fixture;
        // The width is valid and only the height of 40000 exceeds 32767, so the error comes from
        // the second dimension. The label must be hidden even when the call leaves by an
        // exception.
        QVERIFY_THROWS_EXCEPTION(
            PlatformError, MeasureFontUnits(*fixture.label, [](const Label&) { return QSizeF(240, 40000); }));
        QVERIFY(fixture.label->isHidden());
    }

    // The real measurement with the installed IPAPGothic: 16 x 17 pixels at 96 dpi. Under another
    // twips scale the same pixels give other units, 127.5 twips rounding to the even 128.
    void realMeasurement_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("fontWidth");
        QTest::addColumn<int>("fontHeight");
        // A twip is 1/1440 inch, so a pixel is 15 twips at 96 dpi (16 x 15 = 240, 17 x 15 = 255)
        // and 7.5 at 192 dpi.
        QTest::newRow("96 dpi") << 96.0 << 240 << 255;
        QTest::newRow("192 dpi") << 192.0 << 120 << 128;
    }

    void realMeasurement()
    {
        QFETCH(double, dpi);
        QFETCH(int, fontWidth);
        QFETCH(int, fontHeight);
        // QFontInfo tells which face was really matched, not the one asked for; with a substitute
        // the pixel size would differ and the expected units would not hold.
        if (QFontInfo(gothicFont(12)).family() != QLatin1String("IPAPGothic"))
            QSKIP("IPAPGothic is not the face in use here");
        twips::setDpiOverride(dpi);
        LabelFixture fixture;
        const FontUnits units = MeasureFontUnits(*fixture.label);
        QCOMPARE(int(units.width), fontWidth);
        QCOMPARE(int(units.height), fontHeight);
    }
};

CHIMLARK_TEST_MAIN(FontUnitsTest)
#include "fontunitstest.moc"
