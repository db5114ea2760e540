// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/qtsoundservice.h"

#include "decoder/wavedecoder.h"
#include "decoder/waveinfo.h"
#include "services/beepservice.h"
#include "widgets/backgroundwork.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace chimlark {

namespace {

//! The sink buffer asked for. The server keeps part of it as its own latency and grants the rest as
//! the stream's buffer (bufferSize()); the feed wakes twice per granted buffer. A larger buffer
//! costs less CPU (each top-up wakes three threads) but delays Escape's fade by as much, since what
//! is queued plays first, and the server's latency grows with it. A sound of a few seconds costs
//! little CPU whatever the buffer: it gets the smaller one.
constexpr qint64 longSoundUs = 1000000;
constexpr qint64 longSoundBufferUs = 160000;
constexpr qint64 bufferUs = 60000;
//! The buffer for a short sound: one the server grants as long as the sound (it grants 3/4 of
//! what is asked up to 80 ms), so that the sound goes whole in the first write and starts by
//! itself, its pre-buffer (2/3 of the grant) being full; a larger one would only add latency.
qint64 shortSoundBufferUs(qint64 soundUs)
{
    constexpr qint64 smallest = 30000;
    return std::max(smallest, soundUs * 4 / 3 + 2000);
}

//! The buffer a sound of so many frames is decoded by.
qint64 requestedBufferUs(const QAudioFormat& format, std::int64_t frames)
{
    return frames * format.bytesPerFrame() > format.bytesForDuration(longSoundUs) ? longSoundBufferUs
                                                                                  : bufferUs;
}

//! The buffer asked of the sink for a sound of so many frames.
qsizetype sinkBufferBytes(const QAudioFormat& format, std::int64_t frames)
{
    const std::int64_t soundBytes = frames * format.bytesPerFrame();
    return qsizetype(format.bytesForDuration(std::min(
        requestedBufferUs(format, frames),
        shortSoundBufferUs(format.durationForBytes(qint32(std::min<qint64>(soundBytes, INT_MAX)))))));
}
//! The shortest wait between top-ups, whatever the buffer granted.
constexpr std::chrono::microseconds minFeedInterval{10000};
//! How often the end is looked for once the whole file is written. The drain's notice reaches this
//! thread queued, and is seen only when it wakes: at the top-up interval it was seen up to 20 ms
//! after the sound had been heard to end, and a press made meanwhile was discarded.
constexpr std::chrono::microseconds endPollInterval{1000};
//! Escape lowers the sound to silence over this long instead of cutting it in one sample.
constexpr qint64 fadeUs = 6000;
//! How long, beyond one buffer, the fade may take to be written and drained before it is cut.
constexpr std::chrono::milliseconds fadeDrainSpare{300};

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
        const auto sample = Sample(value);
        std::memcpy(to + i * sizeof(Sample), &sample, sizeof(Sample));
    }
}

//! One play of one open file, on the sound thread: decodes into a push-mode sink (one started
//! beforehand, or started here), topping it up twice per buffer, and ends when the sink has
//! drained the last sample. The sink is stopped at the end.
//!
//! The thread sleeps between top-ups and runs no event loop: the sink's own 20 ms timer, which
//! does nothing in push mode, then never runs, and the notices posted to it wait for the next
//! top-up. Once the whole file is written it wakes every millisecond instead, as the drain's
//! notice is one of them.
//! Nothing is written after the file's last sample: a sound shorter than the sink's pre-buffer is
//! started at once instead of being padded with silence, so that the drain that ends the call comes
//! when the file's own end has been heard.
class Playback
{
public:
    enum class Result
    {
        Played,
        NothingToPlay,
        Unplayable
    };

    //! input: what `sink.start()` gave, if it was started and nothing was written since; else null.
    Playback(WaveDecoder& decoder, QAudioSink& sink, QIODevice* input, const QAudioFormat& format)
        : m_decoder(decoder), m_format(format), m_sink(&sink), m_device(input),
          m_channels(decoder.channels()), m_frameBytes(format.bytesPerFrame()),
          m_fadeFrames(std::max<std::int64_t>(1, std::int64_t(decoder.sampleRate()) * fadeUs / 1000000))
    {
        // Direct: the server's drain is reported on the sound server's own thread.
        m_stateChanges = QObject::connect(
            m_sink, &QAudioSink::stateChanged, m_sink,
            [this](QAudio::State state) {
                // Idle after the last write comes from the server's drain: the last
                // sample has been heard. Idle before it is only an underrun, which the
                // next block ends.
                if (state == QAudio::IdleState)
                    wake(m_idle);
                else if (state == QAudio::StoppedState)
                    wake(m_halted);
            },
            Qt::DirectConnection);
    }

    ~Playback() { QObject::disconnect(m_stateChanges); }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    Result run()
    {
        // Decoded a buffer at a time; a short sound at once.
        const std::int64_t bufferFrames =
            m_format.framesForDuration(requestedBufferUs(m_format, m_decoder.frames()));
        m_blockFrames = std::max<std::int64_t>(256, std::min(bufferFrames, m_decoder.frames()));
        m_samples.resize(std::size_t(m_blockFrames) * std::size_t(m_channels));
        if (!decodeBlock())
            return m_decoder.failed() ? Result::Unplayable : Result::NothingToPlay;
        if (m_device == nullptr) {
            m_sink->setBufferSize(sinkBufferBytes(m_format, m_decoder.frames()));
            m_device = m_sink->start();
            if (m_device == nullptr || m_sink->error() != QAudio::NoError)
                return Result::Unplayable;
        } else if (m_sink->state() != QAudio::IdleState) {
            return Result::Unplayable;
        }
        const qint64 bufferBytes = m_sink->bufferSize();
        const auto buffered = std::chrono::microseconds(
            m_format.durationForBytes(qint32(std::min<qint64>(bufferBytes, INT_MAX))));
        const auto interval = std::max<std::chrono::microseconds>(minFeedInterval, buffered / 2);
        m_topUpBytes = std::max<qint64>(m_frameBytes, bufferBytes / 4 / m_frameBytes * m_frameBytes);

        feed();
        if (m_allWritten)
            startShortSound();
        // The fallback end, should the sink never report its drain: the length and two buffers,
        // with two seconds to spare.
        const auto deadline = Clock::now() + 2 * buffered + std::chrono::seconds(2) +
                              std::chrono::microseconds(std::min<std::int64_t>(
                                  m_decoder.frames() * 1000000 / m_decoder.sampleRate(), INT_MAX * 1000LL));
        for (;;) {
            const bool woken =
                sleepUntil(std::min(Clock::now() + (m_allWritten ? endPollInterval : interval), deadline));
            deliverNotices();
            if (m_halted || (m_allWritten && m_idle && m_sink->state() == QAudio::IdleState))
                break;
            if (m_stopped) {
                fadeOut(buffered);
                break;
            }
            if (Clock::now() >= deadline)
                break;
            if (!woken || !m_allWritten)
                feed();
        }
        // Whatever is still queued goes at once.
        m_sink->reset();
        m_sink->stop();
        return Result::Played;
    }

    //! Thread-safe: Escape, from the GUI thread.
    void stop() { wake(m_stopped); }

private:
    using Clock = std::chrono::steady_clock;

    void wake(std::atomic<bool>& flag)
    {
        {
            const std::lock_guard lock(m_mutex);
            flag = true;
        }
        m_wake.notify_all();
    }

    //! The sink's posted notices (a server gone, the drain), and not its timers: a full pass of
    //! the event loop at each top-up cost a quarter of this thread's time.
    static void deliverNotices() { QCoreApplication::sendPostedEvents(); }

    //! Sleeps until the time, or until a flag was raised (true).
    bool sleepUntil(Clock::time_point until)
    {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_until(lock, until,
                                 [this] { return m_stopped || m_halted || (m_idle && m_allWritten); });
    }

    //! A sound shorter than the server's pre-buffer (2/3 of a small buffer) would wait for more data
    //! forever: starting the stream by hand plays it as it is (a resume triggers the stream).
    //! Nothing is padded, so the drain comes right after the sound's own end.
    void startShortSound()
    {
        if (m_bytesWritten >= qint64(m_sink->bufferSize()) * 2 / 3 || m_sink->state() != QAudio::ActiveState)
            return;
        m_sink->suspend();
        m_sink->resume();
    }

    //! Tops the sink up with as much as it takes, once it has room for a good part of its buffer:
    //! fewer, larger writes. The first call, and the end of the file, write whatever fits. What
    //! fits goes in one write, across the decoded blocks' ends: each write wakes the sound
    //! server's thread in this process.
    void feed()
    {
        if (m_stopped || m_allWritten)
            return;
        const qint64 room = m_sink->bytesFree();
        if (m_bytesWritten > 0 && room < m_topUpBytes)
            return;
        // An Idle seen from here on follows this write.
        m_idle = false;
        while (!m_decodedAll && m_pending.size() + m_frameBytes <= room) {
            if (m_frameOffset == m_frameCount && !decodeBlock()) {
                m_decodedAll = true;
                break;
            }
            const std::int64_t frames = std::min<std::int64_t>((room - m_pending.size()) / m_frameBytes,
                                                               m_frameCount - m_frameOffset);
            appendFrames(frames, 1.0, 0);
        }
        writePending();
        // The end is known as the last frame goes, not at the next top-up.
        if (m_frameOffset == m_frameCount && !m_decodedAll && !decodeBlock())
            m_decodedAll = true;
        if (m_decodedAll && m_pending.isEmpty())
            markAllWritten();
    }

    void markAllWritten()
    {
        m_decodedAll = true;
        const std::lock_guard lock(m_mutex);
        m_allWritten = true;
    }

    //! Converts the next frames of the decoded block for the sink, the gain falling from `gain` by
    //! `step` a frame.
    void appendFrames(std::int64_t frames, double gain, double step)
    {
        float* from = m_samples.data() + std::size_t(m_frameOffset) * std::size_t(m_channels);
        if (step != 0) {
            for (std::int64_t i = 0; i < frames; ++i) {
                const float factor = float(std::max(0.0, gain - step * double(i)));
                for (int channel = 0; channel < m_channels; ++channel)
                    from[std::size_t(i) * std::size_t(m_channels) + std::size_t(channel)] *= factor;
            }
        }
        convert(from, std::size_t(frames) * std::size_t(m_channels));
        m_frameOffset += frames;
    }

    //! Writes what is converted and not yet written, as far as the sink takes it.
    void writePending()
    {
        if (m_pending.isEmpty())
            return;
        const qint64 written = m_device->write(m_pending.constData(), m_pending.size());
        if (written <= 0)
            return;
        // The sink takes whole frames; a part of one would shift every later sample.
        const qint64 bytes = written / m_frameBytes * m_frameBytes;
        m_pending.remove(0, qsizetype(bytes));
        m_bytesWritten += bytes;
    }

    //! After Escape: what follows in the file, lowered to silence over a few milliseconds, then
    //! the drain. The part already queued plays first; a sink that does not drain in time is cut.
    void fadeOut(std::chrono::microseconds buffered)
    {
        if (m_allWritten || m_device == nullptr || m_sink->state() == QAudio::StoppedState)
            return;
        const auto deadline = Clock::now() + buffered + fadeDrainSpare;
        const double step = 1.0 / double(m_fadeFrames);
        for (std::int64_t done = 0; done < m_fadeFrames;) {
            if (m_frameOffset == m_frameCount && !decodeBlock())
                break;
            const auto frames = std::min<std::int64_t>(m_fadeFrames - done, m_frameCount - m_frameOffset);
            appendFrames(frames, 1.0 - step * double(done), step);
            done += frames;
        }
        m_idle = false;
        for (writePending(); !m_pending.isEmpty() && Clock::now() < deadline; writePending()) {
            // The queue is full: room comes as it plays.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            deliverNotices();
            if (m_halted)
                return;
        }
        markAllWritten();
        while (Clock::now() < deadline) {
            sleepUntil(deadline);
            deliverNotices();
            if (m_halted || (m_idle && m_sink->state() == QAudio::IdleState))
                return;
        }
    }

    bool decodeBlock()
    {
        m_frameOffset = 0;
        m_frameCount = 0;
        const std::int64_t frames = m_decoder.read(m_samples.data(), m_blockFrames);
        if (frames <= 0)
            return false;
        m_frameCount = frames;
        return true;
    }

    //! Appends the samples to what is to be written, in the sink's format.
    void convert(const float* from, std::size_t count)
    {
        const qsizetype at = m_pending.size();
        m_pending.resize(at + qsizetype(count) * m_format.bytesPerSample());
        char* to = m_pending.data() + at;
        switch (m_format.sampleFormat()) {
        case QAudioFormat::Int32:
            convertSamples<qint32>(from, count, to, 2147483648.0, 0);
            break;
        case QAudioFormat::Int16:
            convertSamples<qint16>(from, count, to, 32768.0, 0);
            break;
        case QAudioFormat::UInt8:
            convertSamples<quint8>(from, count, to, 128.0, 128.0);
            break;
        default:
            std::memcpy(to, from, count * sizeof(float));
            break;
        }
    }

    WaveDecoder& m_decoder;
    QAudioFormat m_format;
    QAudioSink* m_sink;
    QIODevice* m_device;
    QMetaObject::Connection m_stateChanges;
    const int m_channels;
    const qint64 m_frameBytes;
    const std::int64_t m_fadeFrames;
    std::int64_t m_blockFrames = 0;
    std::vector<float> m_samples;
    std::int64_t m_frameOffset = 0; //!< the first frame of m_samples not yet converted
    std::int64_t m_frameCount = 0;
    QByteArray m_pending; //!< converted for the sink, not yet taken by it
    qint64 m_topUpBytes = 0;
    qint64 m_bytesWritten = 0;
    bool m_decodedAll = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_allWritten{false};
    std::atomic<bool> m_idle{false};   //!< the sink went idle since the last write
    std::atomic<bool> m_halted{false}; //!< the sink stopped
    std::atomic<bool> m_stopped{false};
};

//! Where the GUI thread's Escape finds the playback running on the sound thread, if any yet.
class PlaybackControl
{
public:
    void attach(Playback* playback)
    {
        const std::lock_guard lock(m_mutex);
        m_playback = playback;
        if (m_stopRequested)
            playback->stop();
    }

    void detach()
    {
        const std::lock_guard lock(m_mutex);
        m_playback = nullptr;
    }

    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopRequested = true;
        if (m_playback != nullptr)
            m_playback->stop();
    }

private:
    std::mutex m_mutex;
    Playback* m_playback = nullptr;
    bool m_stopRequested = false;
};

//! A sink started for sounds of one device, format and buffer, nothing yet written to it.
struct StartedSink
{
    std::unique_ptr<QAudioSink> sink;
    QIODevice* input = nullptr;
    QAudioDevice device;
    QAudioFormat format;
    qsizetype bufferBytes = 0;

    bool suits(const QAudioDevice& otherDevice, const QAudioFormat& otherFormat,
               qsizetype otherBufferBytes) const
    {
        return sink != nullptr && device == otherDevice && format == otherFormat &&
               bufferBytes == otherBufferBytes && sink->state() == QAudio::IdleState;
    }
};

} // namespace

//! A thread sinks live and are fed on, from the first play to the service's end. There are two,
//! taking turns: while one plays, the other starts the stream the next play will likely need (the
//! same device, format and buffer). Setting one up takes about
//! 2 ms under PulseAudio and 20 to 45 ms under PipeWire, all of it before the first sample could be
//! heard; started ahead, it is ready when a held key or a quick press asks for the next file. A
//! stream with nothing written yet is the one kind that can wait: once a stream has played, Qt asks
//! it to drain at each underrun, and an answer still due would end the next sound as soon as it is
//! written. Nothing is heard from a waiting stream, but it keeps the device awake: it is dropped a
//! second after the play.
//!
//! Like the feed, the thread runs no event loop, so that the sinks' timers never wake it; it
//! handles the events for them as each job begins (a server's end stops a waiting sink, and it is
//! not used).
class QtSoundService::SoundThread
{
public:
    SoundThread() : m_thread(QThread::create([this] { runJobs(); })) { m_thread->start(); }

    ~SoundThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread->wait();
    }

    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    //! Thread-safe: runs the job on the thread, after those before it.
    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
    }

    //! On the thread: a sink started for a play of this device, format and buffer.
    void prepare(const QAudioDevice& device, const QAudioFormat& format, qsizetype bufferBytes)
    {
        m_dropAt.reset();
        if (m_next.suits(device, format, bufferBytes))
            return;
        m_next = {};
        StartedSink next{std::make_unique<QAudioSink>(device, format), nullptr, device, format, bufferBytes};
        next.sink->setBufferSize(bufferBytes);
        next.input = next.sink->start();
        if (next.input != nullptr && next.sink->error() == QAudio::NoError)
            m_next = std::move(next);
    }

    //! On the thread: the started sink is dropped if no play has taken it a while from now.
    void dropUnusedLater()
    {
        if (m_next.sink != nullptr)
            m_dropAt = Clock::now() + keepUnused;
    }

    //! On the thread: one play, on the sink started for it if it suits, else on a new one.
    Playback::Result play(WaveDecoder& decoder, const QAudioDevice& device, const QAudioFormat& format,
                          PlaybackControl& control)
    {
        m_dropAt.reset();
        const qsizetype bufferBytes = sinkBufferBytes(format, decoder.frames());
        StartedSink current;
        if (m_next.suits(device, format, bufferBytes))
            current = std::move(m_next);
        else
            current = {std::make_unique<QAudioSink>(device, format), nullptr, device, format, bufferBytes};
        // Nothing was written to it: it can go at once.
        m_next = {};

        Playback::Result result = Playback::Result::Played;
        {
            Playback playback(decoder, *current.sink, current.input, format);
            control.attach(&playback);
            result = playback.run();
            control.detach();
        }
        // Qt's sink passes itself to the drain it asks for on an underrun, and that drain outlives
        // the stream's close: under PipeWire its answer can come once the sink is gone (and crash
        // the program). It is kept until the next play on this thread has ended.
        m_played.push_back(std::move(current.sink));
        post([this] {
            while (m_played.size() > 1)
                m_played.pop_front();
        });
        return result;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds keepUnused{1000};

    void runJobs()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const auto ready = [this] { return m_quit || !m_jobs.empty(); };
            if (m_dropAt)
                m_wake.wait_until(lock, *m_dropAt, ready);
            else
                m_wake.wait(lock, ready);
            if (!m_jobs.empty()) {
                std::function<void()> job = std::move(m_jobs.front());
                m_jobs.pop_front();
                lock.unlock();
                QCoreApplication::processEvents();
                job();
                lock.lock();
            } else if (m_quit) {
                break;
            } else if (m_dropAt && Clock::now() >= *m_dropAt) {
                m_dropAt.reset();
                lock.unlock();
                m_next = {};
                lock.lock();
            }
        }
        lock.unlock();
        // The sinks are destroyed where they live.
        m_next = {};
        m_played.clear();
    }

    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    // On the thread only:
    StartedSink m_next;
    std::optional<Clock::time_point> m_dropAt; //!< when m_next is dropped, unless a job takes it
    //! The last play's, stopped, until the next play on this thread has ended.
    std::deque<std::unique_ptr<QAudioSink>> m_played;
};

QtSoundService::QtSoundService(BeepService& beep) : m_beep(beep) {}

QtSoundService::~QtSoundService() = default;

QString QtSoundService::formatSummary(const QString& path)
{
    return waveFormatSummary(path);
}

void QtSoundService::stop()
{
    if (m_stop)
        m_stop();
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

    // The sink is fed from a thread of its own: its timers (the sink's own among them) then wake
    // only that thread, never the GUI's event loop, which sleeps until the sound ends, repainting
    // the windows and discarding their input.
    for (auto& thread : m_threads) {
        if (thread == nullptr)
            thread = std::make_unique<SoundThread>();
    }
    SoundThread& here = *m_threads[m_turn];
    SoundThread& other = *m_threads[1 - m_turn];
    m_turn = 1 - m_turn;
    Playback::Result result = Playback::Result::Played;
    {
        PlaybackControl control;
        QEventLoop waiting;
        JobScope job([&control] { control.stop(); });
        m_stop = [&control] { control.stop(); };
        const auto stopGone = qScopeGuard([this] { m_stop = nullptr; });
        QSemaphore finished;
        // The next file is most likely of the same kind. (Set up as the sound ends, under
        // PipeWire it cost the sound some 10 ms.)
        other.post([&other, device, format, bufferBytes = sinkBufferBytes(format, decoder.frames())] {
            other.prepare(device, format, bufferBytes);
        });
        here.post([&] {
            result = here.play(decoder, device, format, control);
            QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
            finished.release();
        });
        waiting.exec();
        // Until the job has let go of this frame's objects.
        finished.acquire();
    }
    other.post([&other] { other.dropUnusedLater(); });
    if (result == Playback::Result::Unplayable)
        m_beep.beep();
}

} // namespace chimlark
