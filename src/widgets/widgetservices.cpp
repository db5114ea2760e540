// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/widgetservices.h"

#include "core/logging.h"
#include "widgets/fonts.h"
#include "widgets/frameextents.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QWindow>

namespace chimlark {

MessageBoxService::Answer WidgetMessageBoxService::ShowMessage(const QString& prompt, Style style,
                                                               const QString& title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (style) {
    case OkStop:
        icon = QMessageBox::Critical;
        break;
    case OkCancelQuestion:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case YesNoQuestion:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        first = QMessageBox::Yes;
        escape = QMessageBox::No;
        break;
    case OkExclamation:
        icon = QMessageBox::Warning;
        break;
    case OkCancelExclamation:
        icon = QMessageBox::Warning;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    default:
        break;
    }
    QMessageBox box(icon, title, prompt, buttons, QApplication::activeWindow());
    box.setFont(defaultGothicFont());
    box.setDefaultButton(first);
    box.setEscapeButton(escape);
    // Prompts use CR, LF or both as line breaks.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString(prompt)
                    .replace(QStringLiteral("\n\r"), QStringLiteral("\n"))
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    box.exec();
    // A box ended without a button (closed from outside) answers as Escape does.
    const QMessageBox::StandardButton answer =
        box.clickedButton() ? box.standardButton(box.clickedButton()) : escape;
    switch (answer) {
    case QMessageBox::Cancel:
        return Cancel;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return Ok;
    }
}

void WidgetPointerService::SetBusyPointer(Shape shape)
{
    if (shape == Hourglass) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

namespace {

//! Closing the help window only hides it. A window that Qt closes loses its window in the system,
//! and the next one would stand wherever the window manager puts a new window.
class HideOnClose : public QObject
{
public:
    HideOnClose(QObject* parent, QPoint& place) : QObject(parent), m_place(place) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        event->ignore();
        auto* window = static_cast<QWidget*>(watched);
        // Where the window manager last put it, which Qt may have heard wrong (mutter's moves).
        m_place = clientPosition(*window);
        window->hide();
        return true;
    }

private:
    QPoint& m_place;
};

} // namespace

void BrowserHelpService::show(QWidget* owner, const QString& helpFile, int command, int topic)
{
    if (command != HELP_CONTEXT)
        return;
    if (!owner) {
        qCWarning(chimlarkWindow, "help asked for without an owner window");
        return;
    }
    if (!m_browser) {
        m_browser = new QTextBrowser(owner);
        m_browser->setWindowFlag(Qt::Window);
        m_browser->setOpenExternalLinks(false);
        m_browser->resize(560, 480);
        // Escape closes it, as it closes every other window of the program.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_browser);
        QObject::connect(escape, &QShortcut::activated, m_browser, &QWidget::close);
        m_browser->installEventFilter(new HideOnClose(m_browser, m_place));
    } else if (!m_browser->isVisible() && m_browser->windowHandle()) {
        // Shown before: where the user left it, said to the window manager as the program's own
        // place for it, which it keeps rather than placing the window anew. Said to the window
        // itself: the widget already holds that place, so moving the widget there tells nobody.
        m_browser->windowHandle()->setPosition(m_place);
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
    m_browser->setSource(url);
    m_browser->setWindowTitle(m_browser->documentTitle());
    m_browser->scrollToAnchor(QStringLiteral("topic-%1").arg(topic));
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

} // namespace chimlark
