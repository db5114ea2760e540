/*
 * Serves message boxes, beeps, the busy pointer and help through Qt Widgets and libcanberra. A
 * message box holds its caller in a nested event loop until it is answered, while a beep only sets
 * a flag and wakes a worker thread. That worker alone uses the sound context, and it posts the
 * fallback beep to the application's thread. The help window is kept between calls and built anew
 * once its owner has deleted it.
 */
#include "widgetservices.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

#include <canberra.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace chimlark {

MessageBoxService::Answer WidgetMessageBoxService::ShowMessage(const QString& prompt, Style style,
                                                               const QString& title)
{
    // Styles without a case below keep these values: no icon and a single Ok, which Escape gives
    // too.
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
    case OkCancelExclamation:
        icon = QMessageBox::Warning;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    default:
        break;
    }
    QMessageBox box(icon, title, prompt, buttons, QApplication::activeWindow());
    box.setDefaultButton(first);
    box.setEscapeButton(escape);
    // Prompts use CR, LF or both as line breaks.
    box.setTextFormat(Qt::PlainText);
    // Pairs must shrink before single CRs are replaced, or each CR LF would become two breaks. CR
    // LF CR LF ends as two LFs.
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

// The mutex guards pending and stopping, which the worker shares with beep() and the destructor.
struct WidgetBeepService::Player
{
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool stopping = false;
    std::thread thread;

    void run()
    {
        ca_context* context = nullptr;
        if (ca_context_create(&context) == CA_SUCCESS) {
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Chimlark32", CA_PROP_APPLICATION_ID,
                                    "chimlark32", nullptr);
            // Connecting now spares the first beep the wait.
            ca_context_open(context);
        }
        std::unique_lock lock(mutex);
        for (;;) {
            // The condition is tested before sleeping, so a beep requested while the context was
            // still opening is not lost. Stopping wins over pending: a beep not yet started at
            // shutdown is dropped.
            wake.wait(lock, [this] { return pending || stopping; });
            if (stopping)
                break;
            // Beeps asked for while one is being started sound as one.
            pending = false;
            // Released during the call, so that beep() need not wait for the sound server.
            lock.unlock();
            // A missing context counts as a failure, which leads to the fallback below.
            const int result = context ? ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell-window-system",
                                                         CA_PROP_EVENT_DESCRIPTION, "Warning",
                                                         CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr)
                                       : CA_ERROR_NOTAVAILABLE;
            // Event sounds the user turned off stay off.
            if (result != CA_SUCCESS && result != CA_ERROR_DISABLED)
                QMetaObject::invokeMethod(
                    qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
            lock.lock();
        }
        lock.unlock();
        if (context)
            ca_context_destroy(context);
    }
};

WidgetBeepService::WidgetBeepService() : m_player(std::make_unique<Player>())
{
    // The raw pointer stays valid because the destructor joins the thread before m_player is
    // freed.
    m_player->thread = std::thread([player = m_player.get()] { player->run(); });
}

WidgetBeepService::~WidgetBeepService()
{
    {
        // Without the lock, the worker could test the flag just before it changes, miss the
        // notification and sleep on, leaving join() waiting forever.
        std::lock_guard lock(m_player->mutex);
        m_player->stopping = true;
    }
    m_player->wake.notify_one();
    m_player->thread.join();
}

void WidgetBeepService::beep()
{
    {
        std::lock_guard lock(m_player->mutex);
        m_player->pending = true;
    }
    m_player->wake.notify_one();
}

void WidgetPointerService::SetBusyPointer(Shape shape)
{
    if (shape == Hourglass) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    // Override cursors form a stack: two Hourglass calls need two restores, so this pops until
    // none is left.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void BrowserHelpService::show(QWidget* owner, const QString& helpFile, int command, int topic)
{
    if (command != HELP_CONTEXT)
        return;
    if (!owner) {
        qWarning("help asked for without an owner window");
        return;
    }
    // The QPointer is null at first and again after the owner deletes the window; until then,
    // calls with another owner reuse it.
    if (!m_browser) {
        m_browser = new QTextBrowser(owner);
        // Keeps the owner as parent but opens a separate window instead of drawing inside it.
        m_browser->setWindowFlag(Qt::Window);
        m_browser->setOpenExternalLinks(false);
        m_browser->resize(560, 480);
        // Escape closes it, as it closes every other window of the program.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_browser);
        QObject::connect(escape, &QShortcut::activated, m_browser, &QWidget::close);
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
    m_browser->setSource(url);
    // The title comes from the loaded document, so setSource() must run first.
    m_browser->setWindowTitle(m_browser->documentTitle());
    m_browser->scrollToAnchor(QStringLiteral("topic-%1").arg(topic));
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

} // namespace chimlark
