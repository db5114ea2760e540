// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/frmcopyprogress.h"

#include "commands/copyprogresstexts.h"
#include "core/filenames.h"
#include "core/terminationsignals.h"
#include "layout/dialoglayouts.h"
#include "services/fileservice.h"
#include "widgets/backgroundwork.h"
#include "widgets/commandbutton.h"
#include "widgets/fonts.h"
#include "widgets/inputblocker.h"
#include "widgets/twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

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

frmCopyProgress::frmCopyProgress(const QString& fileName, QWidget* parent, FontUnits units)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_fileName(displayFileName(fileName)), m_units(units)
{
    setWindowTitle(copyprogress_texts::Caption.toString());
    setFont(defaultGothicFont());
    m_lblFileName = new QLabel(m_fileName, this);
    m_lblFileName->setTextFormat(Qt::PlainText);
    m_barProgress = new QProgressBar(this);
    m_barProgress->setRange(0, BarSteps);
    m_barProgress->setValue(0);
    m_barProgress->setTextVisible(true);
    m_cmdCancel = new CommandButton(copyprogress_texts::CancelCaption.toString(), this);
    m_cmdCancel->setEnabled(false);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, &frmCopyProgress::poll);
}

void frmCopyProgress::layOut(qint64 total)
{
    m_laidOutFor = total;
    FontUnits units = m_units;
    if (units.width <= 0 || units.height <= 0) {
        // The reference glyph in this window's own font.
        const QFontMetrics metrics(font());
        units = {.width = qint16(std::lround(twips::fromPixels(metrics.horizontalAdvance(QChar(0x611B))))),
                 .height = qint16(std::lround(twips::fromPixels(metrics.height())))};
    }
    const double W = units.width;
    const QLocale locale;
    const QString counts = locale.toString(total) + QStringLiteral(" / ") + locale.toString(total);
    QFont titleFont = font();
    titleFont.setBold(true); // as most window managers draw titles
    // The name up to 40 W, cut in its middle beyond; the counts of the whole file with room round
    // them; the title with room for the frame's buttons beside it.
    const double content = std::max(
        {std::min(twips::fromPixels(m_lblFileName->fontMetrics().horizontalAdvance(m_fileName)) + W, 40 * W),
         twips::fromPixels(m_barProgress->fontMetrics().horizontalAdvance(counts)) + 4 * W,
         twips::fromPixels(QFontMetrics(titleFont).horizontalAdvance(windowTitle())) + 5 * W});
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    CopyProgressControls controls{.window = *this,
                                  .lblFileName = *m_lblFileName,
                                  .barProgress = *m_barProgress,
                                  .cmdCancel = *m_cmdCancel};
    LayoutCopyProgressWindow(controls, units, content);
    setFixedSize(size());
    const QString shown =
        m_lblFileName->fontMetrics().elidedText(m_fileName, Qt::ElideMiddle, m_lblFileName->width());
    m_lblFileName->setText(shown);
    m_lblFileName->setToolTip(shown == m_fileName ? QString() : m_fileName);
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
    if (!isVisible()) {
        layOut(total);
        show();
    } else if (total != m_laidOutFor) {
        layOut(total); // shown before the copy had told its size
    }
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
