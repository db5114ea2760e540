// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/terminationsignals.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace chimlark;

class TerminationSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void signalArrivesInTheEventLoop_data();
    void signalArrivesInTheEventLoop();
    void signalBeforeTheObjectWaitsForIt_data();
    void signalBeforeTheObjectWaitsForIt();
};

void TerminationSignalsTest::signalArrivesInTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGTERM (logout)") << int(SIGTERM);
    QTest::newRow("SIGHUP (session gone)") << int(SIGHUP);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
}

// The process lives on: the signal comes as a Qt signal, once, and the default action is back
// once the object is gone.
void TerminationSignalsTest::signalArrivesInTheEventLoop()
{
    QFETCH(int, signalNumber);
    {
        TerminationSignals termination;
        QSignalSpy received(&termination, &TerminationSignals::received);
        QCOMPARE(::raise(signalNumber), 0);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toInt(), signalNumber);
    }
    struct sigaction action = {};
    QCOMPARE(::sigaction(signalNumber, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_DFL);
}

void TerminationSignalsTest::signalBeforeTheObjectWaitsForIt_data()
{
    signalArrivesInTheEventLoop_data();
}

// Caught from the start of the program, before its window and event loop: the signal is told of
// once the object that tells of it exists, and does not end the process meanwhile.
void TerminationSignalsTest::signalBeforeTheObjectWaitsForIt()
{
    QFETCH(int, signalNumber);
    QVERIFY(catchTerminationSignals());
    QCOMPARE(::raise(signalNumber), 0);

    TerminationSignals termination;
    QSignalSpy received(&termination, &TerminationSignals::received);
    QVERIFY(received.wait(5000));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toInt(), signalNumber);
}

CHIMLARK_CORE_TEST_MAIN(TerminationSignalsTest)
#include "terminationsignalstest.moc"
