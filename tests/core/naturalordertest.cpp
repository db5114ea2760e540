// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/naturalorder.h"

#include "core/namelist.h"

#include "testenvironment.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace chimlark;

namespace {

//! Equal values in other spellings (case, zero padding) and runs of digits of every length.
QStringList mixedNames(const QString& stem, int count)
{
    QRandomGenerator random(99);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const quint32 value = random.bounded(quint32(count / 3 + 1));
        QString name =
            (i % 7 == 0 ? stem.toUpper() : stem) + QString::number(value).rightJustified(i % 4, u'0');
        if (i % 5 == 0)
            name += QStringLiteral("_%1").arg(random.bounded(1000));
        names.append(name + QStringLiteral(".wav"));
    }
    return names;
}

//! The address space this process takes now.
rlim_t addressSpaceInUse()
{
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

} // namespace

class NaturalOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void comesBefore_data();
    void comesBefore();
    void sameValueIsDeterministic_data();
    void sameValueIsDeterministic();
    void sortDoesNotDependOnInputOrder();
    void largeListsAgreeWithPairwiseOrder_data();
    void largeListsAgreeWithPairwiseOrder();
    void largeListsSortedWhereNoThreadStarts_data();
    void largeListsSortedWhereNoThreadStarts();
};

void NaturalOrderTest::comesBefore_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("numbers by value") << QStringLiteral("take2.wav") << QStringLiteral("take10.wav");
    QTest::newRow("nine before ten") << QStringLiteral("take9") << QStringLiteral("take10");
    QTest::newRow("leading zeros do not count") << QStringLiteral("take099") << QStringLiteral("take100");
    QTest::newRow("zero-padded against plain") << QStringLiteral("take9") << QStringLiteral("take010");
    // A padded number must not count as longer than a plain one of more value.
    QTest::newRow("padded one before two") << QStringLiteral("take01") << QStringLiteral("take2");
    QTest::newRow("padded seven before ten") << QStringLiteral("take007") << QStringLiteral("take10");
    QTest::newRow("second number decides") << QStringLiteral("x1y2") << QStringLiteral("x1y10");
    QTest::newRow("number before the suffix") << QStringLiteral("file2b") << QStringLiteral("file10a");
    QTest::newRow("longer than 64 bits")
        << QStringLiteral("n99999999999999999999") << QStringLiteral("n100000000000000000000");
    QTest::newRow("zero") << QStringLiteral("take0") << QStringLiteral("take1");
    // Plain code-unit order puts upper case first; the list ignores case.
    QTest::newRow("case ignored, letters") << QStringLiteral("a.wav") << QStringLiteral("B.wav");
    QTest::newRow("case ignored, prefix") << QStringLiteral("take1") << QStringLiteral("Take2");
    QTest::newRow("case ignored, accents") << QStringLiteral("éa") << QStringLiteral("Éb");
    QTest::newRow("case ignored, Greek") << QStringLiteral("αβ") << QStringLiteral("Αγ");
    QTest::newRow("shorter prefix first") << QStringLiteral("abc") << QStringLiteral("abcd");
    QTest::newRow("no number before a number") << QStringLiteral("take.wav") << QStringLiteral("take1.wav");
    QTest::newRow("Japanese with numbers") << QStringLiteral("テイク2.wav") << QStringLiteral("テイク10.wav");
    QTest::newRow("emoji with numbers") << QStringLiteral("🎵2") << QStringLiteral("🎵10");
    QTest::newRow("space before letters") << QStringLiteral("a b") << QStringLiteral("ab");
    // Single digits make the longest keys for their length.
    QTest::newRow("all single digits")
        << QStringLiteral("1a2b3c4d5e6f7g8h9") << QStringLiteral("1a2b3c4d5e6f7g8h10");
    QTest::newRow("one digit") << QStringLiteral("1") << QStringLiteral("2");
}

void NaturalOrderTest::comesBefore()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(naturalLess(first, second));
    QVERIFY(!naturalLess(second, first));
    QVERIFY(naturalSortKey(first) < naturalSortKey(second));

    QStringList names{second, first};
    sortNatural(names);
    QCOMPARE(names, (QStringList{first, second}));
}

// Names of equal value (take02, take2) must still come in one fixed order, or the list and the
// index the window keeps into it could disagree between two loads.
void NaturalOrderTest::sameValueIsDeterministic_data()
{
    QTest::addColumn<QStringList>("names");

    QTest::newRow("zero padding") << QStringList{QStringLiteral("take2"), QStringLiteral("take02"),
                                                 QStringLiteral("take002")};
    QTest::newRow("letter case") << QStringList{QStringLiteral("TAKE"), QStringLiteral("take"),
                                                QStringLiteral("Take")};
    QTest::newRow("both") << QStringList{QStringLiteral("A01"), QStringLiteral("a1"), QStringLiteral("a01"),
                                         QStringLiteral("A1")};
}

void NaturalOrderTest::sameValueIsDeterministic()
{
    QFETCH(QStringList, names);
    for (const QString& a : names) {
        QVERIFY(!naturalLess(a, a));
        for (const QString& b : names) {
            if (a != b)
                QVERIFY2(naturalLess(a, b) != naturalLess(b, a), qPrintable(a + QLatin1Char(' ') + b));
        }
    }
    QStringList forward = names;
    QStringList backward(names.rbegin(), names.rend());
    sortNatural(forward);
    sortNatural(backward);
    QCOMPARE(forward, backward);
}

void NaturalOrderTest::sortDoesNotDependOnInputOrder()
{
    QStringList names;
    for (const char* stem : {"take", "Take", "TAKE", "mix", "Mix_", "テイク", "café", "Café"}) {
        for (int n : {0, 1, 2, 9, 10, 11, 100})
            names << QStringLiteral("%1%2.wav").arg(QString::fromUtf8(stem)).arg(n)
                  << QStringLiteral("%1%2.wav").arg(QString::fromUtf8(stem)).arg(n, 3, 10, QLatin1Char('0'));
    }
    QStringList expected = names;
    sortNatural(expected);
    QVERIFY(std::is_sorted(expected.cbegin(), expected.cend(), naturalLess));
    QCOMPARE(expected.size(), names.size());

    QRandomGenerator random(1234);
    for (int round = 0; round < 20; ++round) {
        QStringList shuffled = names;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        sortNatural(shuffled);
        QCOMPARE(shuffled, expected);
    }
}

// Big folders are sorted eight key bytes at a time and in parallel slices: the result must be
// exactly what comparing the names two by two gives, across chunk borders and slice borders.
void NaturalOrderTest::largeListsAgreeWithPairwiseOrder_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("count");
    QTest::newRow("short stem, one thread") << QStringLiteral("t") << 5000;
    QTest::newRow("short stem, slices") << QStringLiteral("t") << 60000;
    QTest::newRow("stem longer than a chunk") << QStringLiteral("Kick_Acoustic_Room_") << 60000;
    QTest::newRow("stem ending at a chunk border") << QStringLiteral("ABCDEFG") << 30000;
    // Ties on the first chunk in runs of some thousands, sorted on several threads: slices end
    // where runs end.
    QTest::newRow("tied runs across slice borders") << QStringLiteral("Kick_") << 60000;
    QTest::newRow("Japanese stem") << QStringLiteral("テイク・ドラム") << 30000;
}

void NaturalOrderTest::largeListsAgreeWithPairwiseOrder()
{
    QFETCH(QString, stem);
    QFETCH(int, count);
    QStringList names = mixedNames(stem, count);
    QStringList expected = names;
    std::stable_sort(expected.begin(), expected.end(), naturalLess);
    // The names held in bytes, as a folder's listing holds them, come out in the same order.
    NameList bytes = NameList::fromStrings(names);
    sortNatural(bytes);
    sortNatural(names);
    QCOMPARE(names, expected);
    QCOMPARE(bytes.toStrings(), expected);
}

void NaturalOrderTest::largeListsSortedWhereNoThreadStarts_data()
{
    largeListsAgreeWithPairwiseOrder_data();
}

// Under a low limit no thread can be had: the sort finishes on the calling thread, in the same
// order, instead of ending the program. In a child, whose address space is held so low that no
// thread's stack fits in it, while the sort's own memory still does.
void NaturalOrderTest::largeListsSortedWhereNoThreadStarts()
{
    QFETCH(QString, stem);
    QFETCH(int, count);
    const QStringList names = mixedNames(stem, count);
    QStringList expected = names;
    std::stable_sort(expected.begin(), expected.end(), naturalLess);

    enum Outcome
    {
        Sorted = 0,
        WrongOrder = 1,
        ThreadStarted = 2,
        NoLimit = 3,
        Threw = 4
    };
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // An abort ends the child at once (not through the test library's handler, which runs a
        // debugger that cannot start here), and nothing waits for ever.
        ::signal(SIGABRT, SIG_DFL);
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(120);
        // A stack no thread cached from earlier tests can lend, bigger than the room left.
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, size_t(1) << 30);
        rlimit limit{};
        if (::getrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(NoLimit);
        limit.rlim_cur = std::min(limit.rlim_max, addressSpaceInUse() + (rlim_t(256) << 20));
        if (::pthread_setattr_default_np(&attributes) != 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(NoLimit);
        try {
            std::thread([] {}).join();
            ::_exit(ThreadStarted);
        } catch (const std::system_error&) {
        }
        try {
            QStringList sorted = names;
            NameList bytes = NameList::fromStrings(names);
            sortNatural(sorted);
            sortNatural(bytes);
            ::_exit(sorted == expected && bytes.toStrings() == expected ? Sorted : WrongOrder);
        } catch (...) {
            ::_exit(Threw);
        }
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
    static const char* const outcomes[] = {"sorted", "in the wrong order", "a thread started all the same",
                                           "the limit could not be set", "the sort threw"};
    const int outcome = WEXITSTATUS(status);
    QVERIFY2(outcome == Sorted, outcome < 5 ? outcomes[outcome] : "unknown exit status");
}

CHIMLARK_CORE_TEST_MAIN(NaturalOrderTest)
#include "naturalordertest.moc"
