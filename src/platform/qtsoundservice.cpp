// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "qtsoundservice.h"

#include "beepservice.h"
#include "inputblocker.h"
#include "wavedecoder.h"
#include "waveinfo.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace chimlark {

namespace {

//! Frames decoded at a time: a few tens of milliseconds, whatever the size of the file.
constexpr std::int64_t blockFrames = 2048;
//! How often the sink is topped up; its buffer holds well over this.
constexpr int feedIntervalMs = 10;
//! A sound shorter than this gets a sink buffer of twice its length (at least shortBufferUs): the
//! whole sound fits in the first write, so nothing can underrun, and the silence that fills the
//! buffer before it starts delays the return by half the sound's length, not the default buffer's.
constexpr qint64 shortSoundUs = 150000;
constexpr qint64 shortBufferUs = 30000;

//! The sink's format for the file: its own rate and channels, float samples where the output takes
//! them, else the widest integer samples it takes. Invalid when it takes none of them.
QAudioFormat sinkFormat(const QAudioDevice& device, int sampleRate, int channels)
{
    for (const QAudioFormat::SampleFormat sample :
         {QAudioFormat::Float, QAudioFormat::Int32, QAudioFormat::Int16, QAudioFormat::UInt8}) {
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleFormat(sample);
        if (device.isFormatSupported(format))
            return format;
    }
    return {};
}

template <typename Sample>
void convertSamples(const float* from, std::size_t count, char* to, double scale, double offset)
{
    const double low = std::numeric_limits<Sample>::min();
    const double high = std::numeric_limits<Sample>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const double value = std::clamp(std::round(double(from[i]) * scale + offset), low, high);
        const Sample sample = Sample(value);
        std::memcpy(to + i * sizeof(Sample), &sample, sizeof(Sample));
    }
}

//! One play of one open file: decodes block by block into a push-mode sink from a local event loop,
//! and ends when the sink has drained the last sample.
class Playback
{
public:
    enum class Result
    {
        Played,
        NothingToPlay,
        Unplayable
    };

    Playback(WaveDecoder& decoder, const QAudioDevice& device, const QAudioFormat& format)
        : m_decoder(decoder), m_format(format), m_sink(device, format),
          m_samples(std::size_t(blockFrames) * std::size_t(decoder.channels()))
    {
        m_feedTimer.setTimerType(Qt::PreciseTimer);
        m_feedTimer.setInterval(feedIntervalMs);
        QObject::connect(&m_feedTimer, &QTimer::timeout, [this] { feed(); });
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        QObject::connect(&m_sink, &QAudioSink::stateChanged, [this](QAudio::State state) {
            // Idle after the last write comes from the server's drain: the last sample has been
            // heard. Idle before it is only an underrun, which the next block ends.
            if ((state == QAudio::IdleState && m_allWritten) ||
                (state == QAudio::StoppedState && m_sink.error() != QAudio::NoError))
                m_loop.quit();
        });
    }

    Result run()
    {
        if (!decodeBlock())
            return m_decoder.failed() ? Result::Unplayable : Result::NothingToPlay;
        const std::int64_t soundBytes = m_decoder.frames() * m_format.bytesPerFrame();
        if (soundBytes < m_format.bytesForDuration(shortSoundUs))
            m_sink.setBufferSize(
                qsizetype(std::max<std::int64_t>(2 * soundBytes, m_format.bytesForDuration(shortBufferUs))));
        m_device = m_sink.start();
        if (m_device == nullptr || m_sink.error() != QAudio::NoError)
            return Result::Unplayable;
        feed();
        if (!m_stopped) {
            m_feedTimer.start();
            m_deadline.start(deadlineMs());
            m_loop.exec();
        }
        m_feedTimer.stop();
        // Whatever is still queued goes at once: after Escape the sound stops where it is.
        m_sink.reset();
        m_sink.stop();
        return Result::Played;
    }

    void stop()
    {
        m_stopped = true;
        m_loop.quit();
    }

private:
    //! Tops the sink up with as much as it takes.
    void feed()
    {
        while (!m_stopped) {
            if (m_pending == m_bytes.size() && !refill()) {
                m_allWritten = true;
                m_feedTimer.stop();
                return;
            }
            const qint64 room = m_sink.bytesFree();
            if (room <= 0)
                return;
            const qint64 size = std::min<qint64>(room, m_bytes.size() - m_pending);
            const qint64 written = m_device->write(m_bytes.constData() + m_pending, size);
            if (written <= 0)
                return;
            m_pending += written;
            m_bytesWritten += written;
        }
    }

    //! The next bytes for the sink, in m_bytes: the next block of the file, and after the last one
    //! the silence that fills the sink's first buffer (a shorter sound would never start).
    //! False at the end.
    bool refill()
    {
        if (!m_decodedAll && decodeBlock())
            return true;
        m_decodedAll = true;
        m_pending = 0;
        m_bytes.clear();
        if (m_padded)
            return false;
        m_padded = true;
        const qint64 frameBytes = m_format.bytesPerFrame();
        const qint64 missing = qint64(m_sink.bufferSize()) - m_bytesWritten;
        if (missing <= 0)
            return false;
        const char silence = m_format.sampleFormat() == QAudioFormat::UInt8 ? '\x80' : '\0';
        m_bytes = QByteArray((missing + frameBytes - 1) / frameBytes * frameBytes, silence);
        return true;
    }

    bool decodeBlock()
    {
        m_pending = 0;
        const std::int64_t frames = m_decoder.read(m_samples.data(), blockFrames);
        if (frames <= 0)
            return false;
        convert(std::size_t(frames) * std::size_t(m_decoder.channels()));
        return true;
    }

    void convert(std::size_t count)
    {
        m_bytes.resize(qsizetype(count) * m_format.bytesPerSample());
        switch (m_format.sampleFormat()) {
        case QAudioFormat::Int32:
            convertSamples<qint32>(m_samples.data(), count, m_bytes.data(), 2147483648.0, 0);
            break;
        case QAudioFormat::Int16:
            convertSamples<qint16>(m_samples.data(), count, m_bytes.data(), 32768.0, 0);
            break;
        case QAudioFormat::UInt8:
            convertSamples<quint8>(m_samples.data(), count, m_bytes.data(), 128.0, 128.0);
            break;
        default:
            std::memcpy(m_bytes.data(), m_samples.data(), count * sizeof(float));
            break;
        }
    }

    //! The fallback end, should the sink never report its drain: the length and two buffers,
    //! with two seconds to spare.
    int deadlineMs() const
    {
        const double bufferMs = 1000.0 * m_sink.bufferSize() / m_format.bytesForDuration(1000000);
        const double ms = 1000.0 * double(m_decoder.frames()) / m_decoder.sampleRate() + 2 * bufferMs + 2000;
        return int(std::min<double>(ms, INT_MAX));
    }

    WaveDecoder& m_decoder;
    QAudioFormat m_format;
    QAudioSink m_sink;
    QIODevice* m_device = nullptr;
    QEventLoop m_loop;
    QTimer m_feedTimer;
    QTimer m_deadline;
    std::vector<float> m_samples;
    QByteArray m_bytes;
    qsizetype m_pending = 0;
    qint64 m_bytesWritten = 0;
    bool m_decodedAll = false;
    bool m_padded = false;
    bool m_allWritten = false;
    bool m_stopped = false;
};

} // namespace

QtSoundService::QtSoundService(BeepService& beep) : m_beep(beep) {}

QString QtSoundService::formatSummary(const QString& path)
{
    return waveFormatSummary(path);
}

void QtSoundService::play(const QString& path)
{
    if (m_playing || QCoreApplication::instance() == nullptr)
        return;
    m_playing = true;
    const auto done = qScopeGuard([this] { m_playing = false; });

    WaveDecoder decoder;
    if (!decoder.open(path)) {
        m_beep.beep();
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_beep.beep();
        return;
    }
    const QAudioFormat format = sinkFormat(device, decoder.sampleRate(), decoder.channels());
    if (!format.isValid()) {
        m_beep.beep();
        return;
    }

    Playback::Result result = Playback::Result::Played;
    {
        // Declared first, so that it outlives the sink: the sink's destructor processes events.
        Playback* current = nullptr;
        InputBlocker blocker([&current] {
            if (current != nullptr)
                current->stop();
        });
        Playback playback(decoder, device, format);
        current = &playback;
        result = playback.run();
        current = nullptr;
    }
    if (result == Playback::Result::Unplayable)
        m_beep.beep();
}

} // namespace chimlark
