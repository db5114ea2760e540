// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Run once per locale: CHIMLARK_TEST_LOCALE names it (the default face of a Japanese locale is not
// that of C).
#include "mainwindowfixture.h"

#include "commands/frmcopyprogress.h"
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"
#include "widgets/widgetservices.h"

#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// QFontInfo gives the family really in use after font matching, while QFont::family() would only
// repeat what was asked for.
QString faceOf(const QWidget& widget)
{
    return QFontInfo(widget.font()).family();
}

} // namespace

//! The dialogs and message boxes are in the main window's face, whatever the locale.
class DialogFontsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogsUseTheMainWindowsFace();
    void messageBoxesUseTheMainWindowsFace();

private:
    // Made once in initTestCase() and shared by both tests, with the window left open.
    std::unique_ptr<MainWindowFixture> m_f;
    // The family both tests compare with, taken from a button of the main window.
    QString m_face;
};

void DialogFontsTest::initTestCase()
{
    // Puts the locale into the output, so a failure shows which of the runs it belongs to.
    qInfo("locale %s", qgetenv("LC_ALL").constData());
    m_f = std::make_unique<MainWindowFixture>();
    m_f->dir.createWave(QStringLiteral("music/a.wav"));
    m_f->saveSetting(QStringLiteral("InitDirectory"), m_f->dir.filePath(QStringLiteral("music")));
    m_face = faceOf(m_f->start().cmdExit());
    QVERIFY(!m_face.isEmpty());
}

void DialogFontsTest::dialogsUseTheMainWindowsFace()
{
    frmChimlark32& w = *m_f->window;
    // The dialogs have the window as their parent, as in the program. Being locals they are
    // destroyed before it, so it never deletes them itself.
    frmFileRename rename(m_f->dir.filePath(QStringLiteral("music/")), QStringLiteral("a.wav"), {},
                         m_f->fakes->services(), &w);
    frmCopyDirectory copy(w.txtCopyDirectory(), w.fontUnits(), m_f->fakes->services(), &w);
    frmCopyProgress progress(QStringLiteral("a.wav"), &w);
    struct Control
    {
        const char* name;
        const QWidget* widget;
    };
    // Takes controls of several kinds, since a label, a text box, a button and a list may each get
    // a default font of their own.
    const QList<Control> controls{
        {"rename: old name", &rename.lblOldFileName()},
        {"rename: new name", &rename.txtNewFileName()},
        {"rename: cancel", &rename.cmdCancel()},
        {"copy destination: path", &copy.txtCopyDirectory()},
        {"copy destination: folders", &copy.dirCopy()},
        {"copy destination: cancel", &copy.cmdCancel()},
        {"copy progress: cancel", &progress.cmdCancel()},
    };
    for (const auto& [name, control] : controls)
        QVERIFY2(
            faceOf(*control) == m_face,
            qPrintable(
                QStringLiteral("%1: %2, main window %3").arg(QLatin1String(name), faceOf(*control), m_face)));
}

void DialogFontsTest::messageBoxesUseTheMainWindowsFace()
{
    // The real service and not the fixture's fake, because only a real box has fonts to look at.
    WidgetMessageBoxService messages;
    QStringList seen;
    // Queued before ShowMessage(), which does not return until the box is closed. The timer fires
    // in the box's own event loop, while the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without a box nothing is collected, and the size check after the call fails.
        if (!box)
            return;
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            // A label without text, such as the one that holds the icon, shows no face and is left
            // out.
            if (!label->text().isEmpty())
                seen.append(label->text() + QStringLiteral(": ") + faceOf(*label));
        }
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            seen.append(button->text() + QStringLiteral(": ") + faceOf(*button));
        // Closes the box; without this ShowMessage() would wait for ever.
        box->reject();
    });
    messages.ShowMessage(QStringLiteral("ファイル a.wav が既に存在します"), MessageBoxService::YesNoQuestion,
                         QStringLiteral("Chimlark32"));
    QVERIFY(seen.size() >= 3); // the prompt, Yes and No
    for (const QString& entry : seen)
        QVERIFY2(entry.endsWith(QStringLiteral(": ") + m_face),
                 qPrintable(entry + QStringLiteral(", main window ") + m_face));
}

// Written out by hand because the locale has to be in place before QApplication exists, which is
// when Qt works out its default font.
int main(int argc, char** argv)
{
    // Declared before the application and so removed after it: the directory outlives what may
    // still use it.
    QTemporaryDir home;
    chimlark::test::prepareEnvironment(home.path());
    const QByteArray locale = qgetenv("CHIMLARK_TEST_LOCALE");
    // LC_ALL overrides LANG and the other LC_ variables. It is set after prepareEnvironment(), so
    // nothing done there can replace it; an empty name leaves the environment alone.
    if (!locale.isEmpty())
        qputenv("LC_ALL", locale);
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    DialogFontsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialogfontstest.moc"
