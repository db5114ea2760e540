// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/namelist.h"

#include "core/filenames.h"
#include "core/naturalorder.h"
#include "testenvironment.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace chimlark;

namespace {

//! Names as folders hold them: bytes that are not UTF-8, a look-alike of one, case and zero
//! padding, a 255-byte Japanese name, a run of digits long enough that its length needs a zero
//! byte in the key.
QList<QByteArray> awkwardNames()
{
    QByteArray longJapanese;
    while (longJapanese.size() + 3 <= 251)
        longJapanese += "音";
    longJapanese += ".wav";
    return {
        "a\xff.wav",
        "a\xef\xbf\xbd.wav", // U+FFFD itself, as \xff shows
        "A\xfe.wav",
        "\xc3\xa9t\xc3\xa9.wav", // été
        "\xc3\x89t\xc3\xa9.wav", // Été
        "\xe9t\xe9.wav",         // the same in Latin-1: not UTF-8
        "take2.wav",
        "take10.wav",
        "Take010.wav",
        "take010.wav",
        "take" + QByteArray(300, '7') + ".wav",
        "take" + QByteArray(299, '7') + ".wav",
        "\xed\xa0\x80.wav", // an encoded surrogate: not UTF-8
        "\xf0\x9f\x8e\xb5"
        "2.wav",
        longJapanese,
        "b.wav",
    };
}

QStringList decoded(const QList<QByteArray>& names)
{
    QStringList texts;
    for (const QByteArray& name : names)
        texts.append(decodeFileName(name));
    return texts;
}

NameList fromBytes(const QList<QByteArray>& names)
{
    NameList list;
    for (const QByteArray& name : names)
        list.append(name.constData(), name.size());
    return list;
}

QList<QByteArray> bytesOf(const NameList& list)
{
    QList<QByteArray> names;
    for (qsizetype i = 0; i < list.size(); ++i)
        names.append(list.bytes(i).toByteArray());
    return names;
}

} // namespace

//! The listing of a folder held as bytes in one arena, in natural order.
class NameListTest : public QObject
{
    Q_OBJECT

private slots:
    void bytesSortAsTheirText();
    void comparingBytesAgreesWithTheText();
    void insertingByPlaceKeepsTheOrder();
    void removingAndCompactingKeepsTheRest();
    void copiesAreApart();
};

// Each name keeps its very bytes (two names never meet in one), and the order is that of the
// names' text.
void NameListTest::bytesSortAsTheirText()
{
    const QList<QByteArray> names = awkwardNames();
    QStringList expected = decoded(names);
    sortNatural(expected);

    QRandomGenerator random(7);
    for (int round = 0; round < 10; ++round) {
        QList<QByteArray> shuffled = names;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        NameList list = fromBytes(shuffled);
        sortNatural(list);
        QCOMPARE(list.toStrings(), expected);
        QCOMPARE(list.size(), names.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(list.bytes(i).toByteArray(), encodeFileName(expected.at(i)));
    }
}

void NameListTest::comparingBytesAgreesWithTheText()
{
    const QList<QByteArray> names = awkwardNames();
    for (const QByteArray& a : names) {
        QCOMPARE(compareNatural(a, a), 0);
        for (const QByteArray& b : names) {
            if (a == b)
                continue;
            const int order = compareNatural(a, b);
            QVERIFY2(order != 0, (a + " " + b).constData());
            QCOMPARE(order < 0, naturalLess(decodeFileName(a), decodeFileName(b)));
            QCOMPARE(compareNatural(b, a), -order);
        }
    }
}

// What the folder watch does with each name it is told of: look up its place, put it there.
void NameListTest::insertingByPlaceKeepsTheOrder()
{
    QList<QByteArray> names = awkwardNames();
    for (int i = 0; i < 3000; ++i)
        names.append("mix" + QByteArray::number(i * 7919 % 3001) + (i % 2 ? ".wav" : ".WAV"));
    QRandomGenerator random(11);
    std::shuffle(names.begin(), names.end(), random);

    NameList list;
    for (const QByteArray& name : std::as_const(names)) {
        QCOMPARE(list.indexOf(name), -1);
        list.insert(list.lowerBound(name), name);
    }
    NameList sorted = fromBytes(names);
    sortNatural(sorted);
    QCOMPARE(bytesOf(list), bytesOf(sorted));
    QVERIFY(list == sorted);
    for (const QByteArray& name : std::as_const(names))
        QCOMPARE(list.bytes(list.indexOf(name)).toByteArray(), name);
    // A look-alike of a listed name is not it.
    QCOMPARE(list.indexOf("a\xfd.wav"), -1);
}

// A folder that keeps changing: removed names' bytes are reclaimed, the others stay as they were.
void NameListTest::removingAndCompactingKeepsTheRest()
{
    NameList list;
    QList<QByteArray> kept;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 20000; ++i) {
            const QByteArray name = "r" + QByteArray::number(round) + "_" + QByteArray::number(i) + ".wav";
            list.insert(list.lowerBound(name), name);
        }
        // Take out most of what is there: the arena is compacted along the way.
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (i % 10 != 0)
                list.removeAt(i);
        }
    }
    for (qsizetype i = 0; i < list.size(); ++i)
        kept.append(list.bytes(i).toByteArray());
    NameList sorted = fromBytes(kept);
    sortNatural(sorted);
    QCOMPARE(bytesOf(list), kept);
    QCOMPARE(bytesOf(sorted), kept);
    QVERIFY(list.heldBytes() < std::size_t(kept.size()) * 64 + 3 * 64 * 1024);
    while (!list.isEmpty())
        list.removeAt(0);
    QCOMPARE(list.size(), 0);
    QCOMPARE(list.lowerBound("x.wav"), 0);
}

void NameListTest::copiesAreApart()
{
    NameList list = fromBytes({"b.wav", "a.wav"});
    sortNatural(list);
    NameList copy = list;
    copy.removeAt(0);
    copy.insert(1, "c.wav");
    QCOMPARE(bytesOf(list), (QList<QByteArray>{"a.wav", "b.wav"}));
    QCOMPARE(bytesOf(copy), (QList<QByteArray>{"b.wav", "c.wav"}));
    NameList moved = std::move(copy);
    QCOMPARE(moved.size(), 2);
    QVERIFY(list != moved);
}

CHIMLARK_CORE_TEST_MAIN(NameListTest)
#include "namelisttest.moc"
