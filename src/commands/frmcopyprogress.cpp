// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "frmcopyprogress.h"

#include "commandbutton.h"
#include "filenames.h"
#include "fonts.h"
#include "fileservice.h"
#include "inputblocker.h"
#include "terminationsignals.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace chimlark {

namespace {

std::chrono::milliseconds s_showDelay{500};

// The bar counts in thousandths: byte counts of big files do not fit its int.
constexpr int BarSteps = 1000;

} // namespace

//! Shared between the copying thread, which writes, and the window's timer, which reads.
class frmCopyProgress::Progress : public CopyProgress
{
public:
    void started(qint64 total, bool cancellable) override
    {
        m_total = total;
        m_cancellable = cancellable;
    }
    bool advanced(qint64 copied) override
    {
        m_copied = copied;
        return !m_cancelled && !terminationRequested();
    }

    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_copied{0};
    std::atomic<bool> m_cancellable{false};
    std::atomic<bool> m_cancelled{false};
};

frmCopyProgress::frmCopyProgress(const QString& fileName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Chimlark:ファイルのコピー"));
    setFont(defaultGothicFont());
    m_lblFileName = new QLabel(displayFileName(fileName), this);
    m_lblFileName->setTextFormat(Qt::PlainText);
    m_barProgress = new QProgressBar(this);
    m_barProgress->setRange(0, BarSteps);
    m_barProgress->setValue(0);
    m_barProgress->setTextVisible(true);
    m_cmdCancel = new CommandButton(QStringLiteral("取消(&Cancel)"), this);
    m_cmdCancel->setEnabled(false);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblFileName);
    layout->addWidget(m_barProgress);
    layout->addWidget(m_cmdCancel, 0, Qt::AlignRight);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, &frmCopyProgress::poll);
}

frmCopyProgress::~frmCopyProgress() = default;

std::chrono::milliseconds frmCopyProgress::showDelay()
{
    return s_showDelay;
}

void frmCopyProgress::setShowDelay(std::chrono::milliseconds delay)
{
    s_showDelay = delay;
}

bool frmCopyProgress::copy(FileService& files, const QString& source, const QString& destination)
{
    Progress progress;
    m_progress = &progress;
    m_start = std::chrono::steady_clock::now();
    m_poll->start();
    bool cancelled = false;
    try {
        runInBackground(
            [&] {
                try {
                    files.copy(source, destination, &progress);
                } catch (const CopyCancelled&) {
                    cancelled = true;
                }
            },
            this);
    } catch (...) {
        m_poll->stop();
        m_progress = nullptr;
        throw;
    }
    m_poll->stop();
    m_progress = nullptr;
    const bool shown = isVisible();
    hide();
    // The main window had given way to this one; give the keyboard back.
    if (shown && parentWidget())
        parentWidget()->window()->activateWindow();
    return !cancelled;
}

void frmCopyProgress::poll()
{
    if (!m_progress)
        return;
    // A window not shown yet tells nothing, to the user or to assistive technology: most copies
    // end before it would show, and it is then destroyed unseen.
    if (!isVisible() && std::chrono::steady_clock::now() - m_start < s_showDelay)
        return;
    const qint64 total = m_progress->m_total;
    const qint64 copied = m_progress->m_copied;
    m_barProgress->setValue(total > 0 ? int(copied * BarSteps / total) : 0);
    const QLocale locale;
    m_barProgress->setFormat(locale.toString(copied) + QStringLiteral(" / ") + locale.toString(total));
    m_cmdCancel->setEnabled(m_progress->m_cancellable && !m_progress->m_cancelled);
    if (!isVisible())
        show();
}

// Cancel, Escape and the close box all land here.
void frmCopyProgress::reject()
{
    if (!m_progress || !m_progress->m_cancellable)
        return;
    m_progress->m_cancelled = true;
    m_cmdCancel->setEnabled(false);
}

} // namespace chimlark
