// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "core/paths.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"

#include <QTest>
#include <QToolButton>

using namespace chimlark;
using namespace chimlark::test;

namespace {

//! What the window looked like while the sound was playing.
struct PlayState
{
    // The full path handed to the sound service, so a wrong folder or a wrong entry both show up
    // here.
    QString path;
    bool waveEnabled;
    bool spinEnabled;
    bool busy;
};

} // namespace

// QTest runs init and cleanup around each test, and around each row of a data-driven one, so no
// window, setting or count of beeps passes from one run to the next. A slot ending in _data fills
// the table for the slot of the same name without the ending.
class PlaybackTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void playDisablesThePlayControlsWhileItPlays();
    void playWithNothingSelectedShowsTheMessage();
    void bindingsPlayTheSelectedFile_data();
    void bindingsPlayTheSelectedFile();
    void stepsWalkTheListAndBeepAtTheEnds();
    void stepOnAnEmptyListBeepsAndMovesTheIndex();
    void stepPreviousPastTheEndPlaysTheLastEntry();
    void stepPreviousPastTheEndOfAnEmptyListBeeps();
    void spinArrowsAndKeysStepTheRightWay_data();
    void spinArrowsAndKeysStepTheRightWay();
    void focusStaysWhereTheUserPutIt_data();
    void focusStaysWhereTheUserPutIt();
    void pathIsJoinedWithOneSeparator_data();
    void hoveredEntryShowsItsFormat();
    void hoveredEntryWordsItsFacts_data();
    void hoveredEntryWordsItsFacts();
    void pathIsJoinedWithOneSeparator();

private:
    // Starts the window on a folder holding waves of these names. An empty list gives an empty
    // folder, which is how the tests reach the steps with nothing to play.
    frmChimlark32& startWith(const QStringList& names);

    std::unique_ptr<MainWindowFixture> m_f;
    // Set by startWith and used to build the expected paths; empty until then.
    QString m_music;
    // One entry for each play, in order, as recorded by the hook that init installs. It belongs to
    // the test object, which outlives the fixture, so init has to clear it.
    QList<PlayState> m_plays;
};

void PlaybackTest::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_plays.clear();
    // The hook runs in the middle of a play, the one moment when the disabled controls and the
    // busy pointer can be seen. It looks the window up on each call instead of capturing it, since
    // init runs before startWith has built one.
    m_f->fakes->sound.onPlay = [this](const QString& path) {
        frmChimlark32& w = *m_f->window;
        m_plays.append({path, w.cmdWave().isEnabled(), w.spnWave().isEnabled(), m_f->fakes->pointer.busy()});
    };
}

void PlaybackTest::cleanup()
{
    // The window is the fixture's last member and so is destroyed first, while the fakes it uses
    // still exist. After a test that has already dropped the fixture this does nothing.
    m_f.reset();
}

frmChimlark32& PlaybackTest::startWith(const QStringList& names)
{
    m_music = m_f->dir.createDirectory(QStringLiteral("music"));
    for (const QString& name : names)
        m_f->dir.createWave(QStringLiteral("music/") + name);
    // The setting has to be written before start, because the window reads its folder at start-up.
    m_f->saveSetting(QStringLiteral("InitDirectory"), m_music);
    return m_f->start();
}

void PlaybackTest::playDisablesThePlayControlsWhileItPlays()
{
    frmChimlark32& w = startWith({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
    // The second entry, not the one selected at start, so that a play that ignored the selection
    // would give a.wav and fail.
    w.filWave().setListIndex(1);
    w.cmdWave().click();

    // The click returns only after the play has ended, so the record can be checked without
    // waiting.
    QCOMPARE(m_plays.size(), 1);
    QCOMPARE(m_plays[0].path, m_music + QStringLiteral("/b.wav"));
    QVERIFY(!m_plays[0].waveEnabled);
    QVERIFY(!m_plays[0].spinEnabled);
    QVERIFY(m_plays[0].busy);
    // Both controls and the pointer must be back as they were once the play is over.
    QVERIFY(w.cmdWave().isEnabled());
    QVERIFY(w.spnWave().isEnabled());
    QCOMPARE(m_f->fakes->pointer.changes.last(), PointerService::Default);
}

void PlaybackTest::playWithNothingSelectedShowsTheMessage()
{
    frmChimlark32& w = startWith({QStringLiteral("a.wav")});
    // -1 stands for no selection, although the list has an entry.
    w.filWave().setListIndex(-1);
    bool disabledDuringMessage = false;
    // No play happens here, so init's hook records nothing; the state is sampled while the message
    // is up instead. The hook writes to a local of this function, so it is of use only until the
    // function returns.
    m_f->fakes->messages.onShow = [&](const ShownMessage&) {
        disabledDuringMessage =
            !w.cmdWave().isEnabled() && !w.spnWave().isEnabled() && m_f->fakes->pointer.busy();
    };
    w.PlayWave();

    QVERIFY(m_plays.isEmpty());
    QCOMPARE(m_f->fakes->messages.shown.size(), 1);
    const ShownMessage& m = m_f->fakes->messages.shown.first();
    QCOMPARE(m.prompt, QStringLiteral("Ｗａｖｅファイルが選択されていません"));
    QCOMPARE(m.style, MessageBoxService::OkCancelQuestion);
    QCOMPARE(m.title, QStringLiteral("Chimlark：ＷＡＶＥファイルの選択"));
    QVERIFY(disabledDuringMessage);
    // The way out through the message has to restore the controls and the pointer just as a
    // finished play does.
    QVERIFY(w.cmdWave().isEnabled());
    QVERIFY(w.spnWave().isEnabled());
    QCOMPARE(m_f->fakes->pointer.changes.last(), PointerService::Default);
}

void PlaybackTest::bindingsPlayTheSelectedFile_data()
{
    QTest::addColumn<QString>("binding");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("double-click") << QStringLiteral("double-click");
    QTest::newRow("enter") << QStringLiteral("enter");
    QTest::newRow("access key") << QStringLiteral("access key");
}

void PlaybackTest::bindingsPlayTheSelectedFile()
{
    QFETCH(QString, binding);
    frmChimlark32& w = startWith({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
    // The last entry is selected, so a binding that plays the selection gives c.wav.
    w.filWave().setListIndex(2);
    if (binding == QStringLiteral("button")) {
        QTest::mouseClick(&w.cmdWave(), Qt::LeftButton);
    } else if (binding == QStringLiteral("double-click")) {
        // The double-click goes to row 1 while row 2 is selected: it must play the entry under the
        // mouse, b.wav. visualRect is in the viewport's coordinates, hence the click is sent to
        // the viewport and not to the list itself.
        const QRect entry = w.filWave().visualRect(w.filWave().model()->index(1, 0));
        QTest::mouseDClick(w.filWave().viewport(), Qt::LeftButton, {}, entry.center());
    } else if (binding == QStringLiteral("enter")) {
        w.filWave().setFocus();
        QTest::keyClick(&w.filWave(), Qt::Key_Return);
    } else {
        // Sent to the window, not to the button, since an access key has to work wherever the
        // focus is.
        QTest::keyClick(&w, Qt::Key_W, Qt::AltModifier);
    }
    const QString expected =
        binding == QStringLiteral("double-click") ? QStringLiteral("/b.wav") : QStringLiteral("/c.wav");
    // An access key presses the button with its short animation.
    QTRY_COMPARE(m_f->fakes->sound.played, QStringList{m_music + expected});
}

void PlaybackTest::stepsWalkTheListAndBeepAtTheEnds()
{
    frmChimlark32& w = startWith({QStringLiteral("1.wav"), QStringLiteral("2.wav"), QStringLiteral("3.wav")});
    QCOMPARE(w.FileIndex(), 0);
    // From index 0 the two steps select and play 2.wav and then 3.wav, which leaves the index at
    // 2, the last entry.
    w.StepNext();
    w.StepNext();
    QCOMPARE(w.filWave().ListIndex(), 2);
    QCOMPARE(w.FileIndex(), 2);
    QCOMPARE(m_f->fakes->beep.count, 0);

    // A step off the end beeps, plays nothing and leaves both the index and the selection where
    // they were.
    w.StepNext(); // past the last entry
    QCOMPARE(m_f->fakes->beep.count, 1);
    QCOMPARE(w.FileIndex(), 2);
    QCOMPARE(w.filWave().ListIndex(), 2);

    w.StepPrevious();
    w.StepPrevious();
    QCOMPARE(w.FileIndex(), 0);
    w.StepPrevious(); // before the first
    QCOMPARE(m_f->fakes->beep.count, 2);
    QCOMPARE(w.FileIndex(), 0);
    QCOMPARE(w.filWave().ListIndex(), 0);

    // Four plays for six steps: the two refused ones add nothing. 1.wav comes only at the end,
    // because starting the window plays nothing.
    const QStringList expected{m_music + QStringLiteral("/2.wav"), m_music + QStringLiteral("/3.wav"),
                               m_music + QStringLiteral("/2.wav"), m_music + QStringLiteral("/1.wav")};
    QCOMPARE(m_f->fakes->sound.played, expected);
    // A play begun by a step goes through the same disabled and busy state as one begun by the
    // button.
    for (const PlayState& play : std::as_const(m_plays))
        QVERIFY(!play.waveEnabled && !play.spinEnabled && play.busy);
}

void PlaybackTest::stepOnAnEmptyListBeepsAndMovesTheIndex()
{
    frmChimlark32& w = startWith({});
    QCOMPARE(w.FileIndex(), 0);
    // With no entries each step beeps, yet the index still moves: from 0 to -1 on the way forward,
    // and back to 0 on the way back.
    w.StepNext();
    QCOMPARE(w.FileIndex(), -1);
    w.StepPrevious();
    QCOMPARE(w.FileIndex(), 0);
    QCOMPARE(m_f->fakes->beep.count, 2);
    QVERIFY(m_plays.isEmpty());
}

// A copy of the last entry leaves FileIndex one or more past the end.
void PlaybackTest::stepPreviousPastTheEndPlaysTheLastEntry()
{
    frmChimlark32& w = startWith({QStringLiteral("1.wav"), QStringLiteral("2.wav")});
    // 2 is one past the end of a two-entry list, where a plain step back lands on 1. From 3 or 7 a
    // plain step would still be past the end, so the index has to be brought down to the last
    // entry, 1.
    for (int past : {2, 3, 7}) {
        m_f->fakes->sound.played.clear();
        w.filWave().setListIndex(1);
        // This must follow setListIndex, since selecting an entry sets FileIndex to match and
        // would undo the value.
        w.setFileIndex(past);
        w.StepPrevious();
        QCOMPARE(w.filWave().ListIndex(), 1);
        QCOMPARE(w.FileIndex(), 1);
        QCOMPARE(m_f->fakes->sound.played, QStringList{m_music + QStringLiteral("/2.wav")});
    }
    QCOMPARE(m_f->fakes->beep.count, 0);
}

void PlaybackTest::stepPreviousPastTheEndOfAnEmptyListBeeps()
{
    frmChimlark32& w = startWith({});
    w.setFileIndex(1); // the only entry was copied, then deleted
    w.StepPrevious();
    QCOMPARE(m_f->fakes->beep.count, 1);
    // The last entry of an empty list is at 0 - 1 = -1, so there is nothing to play.
    QCOMPARE(w.FileIndex(), -1);
    // The step has to stop at the beep and not go on to PlayWave's message about nothing being
    // selected.
    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    QVERIFY(m_plays.isEmpty());
}

void PlaybackTest::spinArrowsAndKeysStepTheRightWay_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expectedIndex");
    // Up means towards the top of the list: from the middle entry, 1, the upper arrow and the Up
    // key go to 0, the lower arrow and the Down key to 2.
    QTest::newRow("upper arrow") << QStringLiteral("upper") << 0;
    QTest::newRow("lower arrow") << QStringLiteral("lower") << 2;
    QTest::newRow("up key") << QStringLiteral("up") << 0;
    QTest::newRow("down key") << QStringLiteral("down") << 2;
}

void PlaybackTest::spinArrowsAndKeysStepTheRightWay()
{
    QFETCH(QString, input);
    QFETCH(int, expectedIndex);
    frmChimlark32& w = startWith({QStringLiteral("1.wav"), QStringLiteral("2.wav"), QStringLiteral("3.wav")});
    // Starting in the middle leaves room for a step either way, so a reversed direction gives the
    // wrong entry and not just a beep.
    w.filWave().setListIndex(1);
    if (input == QStringLiteral("upper")) {
        QTest::mouseClick(w.spnWave().upperArrow(), Qt::LeftButton);
    } else if (input == QStringLiteral("lower")) {
        QTest::mouseClick(w.spnWave().lowerArrow(), Qt::LeftButton);
    } else {
        w.spnWave().setFocus();
        QTest::keyClick(&w.spnWave(), input == QStringLiteral("up") ? Qt::Key_Up : Qt::Key_Down);
        // Holding the key goes on stepping: the focus is still on the spin control.
        QCOMPARE(QApplication::focusWidget(), &w.spnWave());
    }
    QCOMPARE(w.filWave().ListIndex(), expectedIndex);
    QCOMPARE(m_f->fakes->sound.played, QStringList{JoinPath(m_music, w.filWave().List(expectedIndex))});
}

void PlaybackTest::focusStaysWhereTheUserPutIt_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedIndex");
    // The control is looked up by its object name. The spin control steps away from entry 1 before
    // it plays; the button and the list play entry 1 where it is.
    QTest::newRow("spin control, down") << QStringLiteral("spnWave") << int(Qt::Key_Down) << 2;
    QTest::newRow("spin control, up") << QStringLiteral("spnWave") << int(Qt::Key_Up) << 0;
    QTest::newRow("play button, space") << QStringLiteral("cmdWave") << int(Qt::Key_Space) << 1;
    QTest::newRow("file list, enter") << QStringLiteral("filWave") << int(Qt::Key_Return) << 1;
}

// The play controls are disabled while the sound plays, but the focus does not pass on to the next
// control and back: a screen reader would name both, and the focus frame would jump.
void PlaybackTest::focusStaysWhereTheUserPutIt()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, expectedIndex);
    frmChimlark32& w = startWith({QStringLiteral("1.wav"), QStringLiteral("2.wav"), QStringLiteral("3.wav")});
    w.filWave().setListIndex(1);
    QWidget* focused = w.findChild<QWidget*>(control);
    QVERIFY(focused);
    focused->setFocus();
    // Waits for the focus to arrive before the recording begins, or this first move would be
    // counted as one made by the play.
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    QList<QWidget*> movedTo;
    // The connection ends with this object. Being declared after movedTo it is destroyed before
    // it, so the focus changes made when cleanup closes the window cannot reach a list that is
    // gone.
    const QObject recording;
    connect(qApp, &QApplication::focusChanged, &recording,
            [&](QWidget*, QWidget* now) { movedTo.append(now); });
    QWidget* focusWhilePlaying = nullptr;
    // Takes the place of init's hook, so m_plays stays empty in this test.
    m_f->fakes->sound.onPlay = [&](const QString&) { focusWhilePlaying = QApplication::focusWidget(); };

    QTest::keyClick(focused, Qt::Key(key));

    QCOMPARE(m_f->fakes->sound.played, QStringList{JoinPath(m_music, w.filWave().List(expectedIndex))});
    QCOMPARE(focusWhilePlaying, focused);
    // Comparing the focus before and after would miss a move away and back; an empty record rules
    // that out too.
    QCOMPARE(movedTo, QList<QWidget*>{});
    QCOMPARE(QApplication::focusWidget(), focused);
}

void PlaybackTest::pathIsJoinedWithOneSeparator_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no trailing separator") << QStringLiteral("/a/b") << QStringLiteral("/a/b/x.wav");
    QTest::newRow("trailing separator") << QStringLiteral("/a/b/") << QStringLiteral("/a/b/x.wav");
    // The root is itself a separator, so joining must not give "//x.wav".
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/x.wav");
}

void PlaybackTest::pathIsJoinedWithOneSeparator()
{
    QFETCH(QString, directory);
    QFETCH(QString, expected);
    QCOMPARE(JoinPath(directory, QStringLiteral("x.wav")), expected);
}

void PlaybackTest::hoveredEntryShowsItsFormat()
{
    frmChimlark32& w = startWith({QStringLiteral("a.wav")});
    m_f->dir.createFile(QStringLiteral("music/broken.wav"), "not a wave file");
    // The file was made after the window had read the folder; Refresh lists it now, as row 1 after
    // a.wav.
    w.filWave().Refresh();
    const QAbstractItemModel& model = *w.filWave().model();
    // The whole name first, then the fixture's format: 0.05 s of 16-bit mono at 8000 Hz.
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("a.wav\n0.05 秒 / 8000 Hz / 16 bit / 1 ch"));
    QCOMPARE(model.data(model.index(1, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("broken.wav\n再生できない形式"));
}

void PlaybackTest::hoveredEntryWordsItsFacts_data()
{
    using Sample = SoundFormat::Sample;
    // Builds the facts of a file that could be read and played; the two rows without a format are
    // written out by hand.
    const auto format = [](double seconds, int sampleRate, Sample sample, int channels) {
        return FileDescription{
            .known = true,
            .format = SoundFormat{
                .seconds = seconds, .sampleRate = sampleRate, .sample = sample, .channels = channels}};
    };
    QTest::addColumn<FileDescription>("facts");
    QTest::addColumn<QString>("expected");

    // Facts that are not known leave the name alone. That differs from the next row, where the
    // file is known to have no playable format and the tooltip says so.
    QTest::newRow("nothing known") << FileDescription() << QStringLiteral("a.wav");
    QTest::newRow("unplayable") << FileDescription{.known = true, .format = std::nullopt}
                                << QStringLiteral("a.wav\n再生できない形式");
    QTest::newRow("16 bit stereo") << format(1.25, 44100, Sample::Pcm16, 2)
                                   << QStringLiteral("a.wav\n1.25 秒 / 44100 Hz / 16 bit / 2 ch");
    QTest::newRow("8 bit mono") << format(0.5, 8000, Sample::Pcm8, 1)
                                << QStringLiteral("a.wav\n0.50 秒 / 8000 Hz / 8 bit / 1 ch");
    QTest::newRow("24 bit") << format(0.01, 96000, Sample::Pcm24, 2)
                            << QStringLiteral("a.wav\n0.01 秒 / 96000 Hz / 24 bit / 2 ch");
    QTest::newRow("32 bit") << format(1.5, 48000, Sample::Pcm32, 6)
                            << QStringLiteral("a.wav\n1.50 秒 / 48000 Hz / 32 bit / 6 ch");
    QTest::newRow("float") << format(0.25, 48000, Sample::Float32, 1)
                           << QStringLiteral("a.wav\n0.25 秒 / 48000 Hz / 32 bit float / 1 ch");
    QTest::newRow("double") << format(0.1, 44100, Sample::Float64, 1)
                            << QStringLiteral("a.wav\n0.10 秒 / 44100 Hz / 64 bit float / 1 ch");
    QTest::newRow("u-law") << format(2.0, 8000, Sample::MuLaw, 1)
                           << QStringLiteral("a.wav\n2.00 秒 / 8000 Hz / 8 bit μ-law / 1 ch");
    QTest::newRow("A-law") << format(1.0, 8000, Sample::ALaw, 1)
                           << QStringLiteral("a.wav\n1.00 秒 / 8000 Hz / 8 bit A-law / 1 ch");
    // The length is rounded to two decimals, not cut off: 1.0077 s reads 1.01.
    QTest::newRow("IMA ADPCM") << format(1.0077, 22050, Sample::ImaAdpcm, 1)
                               << QStringLiteral("a.wav\n1.01 秒 / 22050 Hz / 4 bit IMA ADPCM / 1 ch");
    QTest::newRow("MS ADPCM") << format(0.5, 11025, Sample::MsAdpcm, 2)
                              << QStringLiteral("a.wav\n0.50 秒 / 11025 Hz / 4 bit MS ADPCM / 2 ch");
    // A sample kind without a wording drops its part and its separator, leaving rate and channels.
    QTest::newRow("a kind without a name")
        << format(1.0, 8000, Sample::Other, 1) << QStringLiteral("a.wav\n1.00 秒 / 8000 Hz / 1 ch");
    // A length of zero is still a playable format and is worded as 0.00, not as unplayable.
    QTest::newRow("no samples") << format(0.0, 44100, Sample::Pcm16, 1)
                                << QStringLiteral("a.wav\n0.00 秒 / 44100 Hz / 16 bit / 1 ch");
    // Long sounds stay in seconds; 24000 s is not turned into 6 h 40 min.
    QTest::newRow("hours") << format(24000.0, 48000, Sample::Pcm16, 2)
                           << QStringLiteral("a.wav\n24000.00 秒 / 48000 Hz / 16 bit / 2 ch");
}

// The name, then the facts the facts service tells of the hovered file, in the window's words.
void PlaybackTest::hoveredEntryWordsItsFacts()
{
    QFETCH(FileDescription, facts);
    QFETCH(QString, expected);
    FakeFacts fake;
    fake.facts = facts;
    // Set before startWith, so the window is built with the fake already in place.
    m_f->fakes->facts = &fake;
    frmChimlark32& w = startWith({QStringLiteral("a.wav")});
    const QAbstractItemModel& model = *w.filWave().model();
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), expected);
    // Asked once, and by the full path rather than by the name shown in the list.
    QCOMPARE(fake.asked, QStringList{m_music + QStringLiteral("/a.wav")});
    // The window goes before the fake.
    m_f.reset();
}

// The moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
CHIMLARK_TEST_MAIN(PlaybackTest)
#include "playbacktest.moc"
