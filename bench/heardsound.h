// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

// What the null sink played, read from its monitor recording (CHIMLARK_TEST_MONITOR: s16le,
// 48000 Hz, 2 channels) as it grows. Each frame is timed from the moment the block that holds it
// was read, less the frames after it in that block: a server hands a recorder a block once its
// last frame is rendered, so the last frame is "now" and the ones before it went by at the rate.
// This holds whatever the recorder's latency (200 ms blocks as well as 10 ms ones) and whether the
// sink renders ahead of its clock or not; the little it leaves (the socket, the poll every half
// millisecond) is the same for the program and for the paplay it is set against.

#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace chimlark::bench {

using Clock = std::chrono::steady_clock;

class HeardSound
{
public:
    static constexpr int rate = 48000;
    //! Louder than this (of 32767) is sound; the servers' own silence is zero, and a 0.5 tone at
    //! 440 Hz passes zero in under a sample.
    static constexpr int loud = 100;

    explicit HeardSound(const QString& path) : m_file(path) {}
    ~HeardSound()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
    }
    HeardSound(const HeardSound&) = delete;
    HeardSound& operator=(const HeardSound&) = delete;

    bool start()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        m_file.seek(m_file.size() / 4 * 4);
        m_reader = std::thread([this] { run(); });
        return true;
    }

    //! Frames recorded so far (counted from the start of this reader).
    std::int64_t frames() const
    {
        const std::lock_guard lock(m_mutex);
        return std::int64_t(m_left.size());
    }

    Clock::time_point timeOf(std::int64_t frame) const
    {
        const std::lock_guard lock(m_mutex);
        if (m_reads.empty())
            return {};
        auto read = std::upper_bound(m_reads.begin(), m_reads.end(), frame,
                                     [](std::int64_t f, const Read& r) { return f < r.end; });
        if (read == m_reads.end())
            --read;
        return read->at - std::chrono::nanoseconds((read->end - 1 - frame) * 1000000000LL / rate);
    }

    //! The frame the sink renders at that moment.
    std::int64_t frameAt(Clock::time_point when) const
    {
        const std::lock_guard lock(m_mutex);
        if (m_reads.empty())
            return 0;
        auto read = std::lower_bound(m_reads.begin(), m_reads.end(), when,
                                     [](const Read& r, Clock::time_point t) { return r.at < t; });
        if (read == m_reads.end())
            --read;
        return read->end - 1 - std::int64_t(std::chrono::duration<double>(read->at - when).count() * rate);
    }

    //! Milliseconds from the moment to the frame's being played.
    double msFrom(Clock::time_point when, std::int64_t frame) const
    {
        return std::chrono::duration<double, std::milli>(timeOf(frame) - when).count();
    }

    //! The left channel, from -32768 to 32767, between the frames (clipped to what there is).
    std::vector<std::int16_t> samples(std::int64_t from, std::int64_t to) const
    {
        const std::lock_guard lock(m_mutex);
        from = std::clamp<std::int64_t>(from, 0, std::int64_t(m_left.size()));
        to = std::clamp<std::int64_t>(to, from, std::int64_t(m_left.size()));
        return {m_left.begin() + from, m_left.begin() + to};
    }

    //! Waits until the recording holds the frame; false by the deadline.
    bool waitForFrame(std::int64_t frame, std::chrono::milliseconds timeout) const
    {
        const auto end = Clock::now() + timeout;
        while (frames() < frame) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }

    //! The first loud frame at or after from; nothing by the deadline.
    std::optional<std::int64_t> waitForSound(std::int64_t from, std::chrono::milliseconds timeout) const
    {
        const auto end = Clock::now() + timeout;
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::int64_t(m_left.size()); ++i) {
                    if (std::abs(int(m_left[std::size_t(i)])) > loud)
                        return i;
                }
                from = std::max<std::int64_t>(from, std::int64_t(m_left.size()));
            }
            if (Clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    //! Waits until the frames after from hold a sound followed by quiet of the given length; the
    //! last loud frame, or nothing by the deadline.
    std::optional<std::int64_t> waitForQuietAfterSound(std::int64_t from, std::chrono::milliseconds quiet,
                                                       std::chrono::milliseconds timeout) const
    {
        const auto end = Clock::now() + timeout;
        const std::int64_t quietFrames = quiet.count() * rate / 1000;
        std::optional<std::int64_t> last;
        std::int64_t scanned = std::max<std::int64_t>(from, 0);
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                for (; scanned < std::int64_t(m_left.size()); ++scanned) {
                    if (std::abs(int(m_left[std::size_t(scanned)])) > loud)
                        last = scanned;
                }
                if (last && scanned - *last > quietFrames)
                    return last;
            }
            if (Clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    void run()
    {
        QByteArray pending;
        while (!m_stop) {
            pending += m_file.readAll();
            const auto now = Clock::now();
            const qsizetype whole = pending.size() / 4;
            if (whole > 0) {
                const auto* data = reinterpret_cast<const std::int16_t*>(pending.constData());
                const std::lock_guard lock(m_mutex);
                for (qsizetype i = 0; i < whole; ++i)
                    m_left.push_back(data[2 * i]);
                m_reads.push_back({std::int64_t(m_left.size()), now});
                pending.remove(0, whole * 4);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    QFile m_file;
    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_left;
    struct Read
    {
        std::int64_t end; //!< the frames recorded once it was read
        Clock::time_point at;
    };
    std::vector<Read> m_reads;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

//! A stretch of sound as heard, from its first loud frame to its last.
struct Stretch
{
    std::int64_t first = 0;
    std::int64_t last = 0;
    int silences = 0; //!< silences of 1 ms or more inside
    double longestSilenceMs = 0;
    double silentMs = 0;          //!< all of them together
    double firstSilenceAtMs = -1; //!< where the first of them starts, from the stretch's start
    double frequency = 0;         //!< from its zero crossings, its silences left out
    double lengthMs() const { return double(last - first + 1) * 1000.0 / HeardSound::rate; }
};

//! The sounds in the samples, split where quiet lasts splitGapMs or more; quiet of 1 ms or more
//! inside one is counted as its silence.
inline std::vector<Stretch> stretches(const std::vector<std::int16_t>& s, std::int64_t offset,
                                      double splitGapMs)
{
    constexpr int rate = HeardSound::rate;
    const auto split = std::int64_t(splitGapMs * rate / 1000);
    const std::int64_t silence = rate / 1000;
    std::vector<Stretch> found;
    std::int64_t i = 0;
    const auto n = std::int64_t(s.size());
    const auto isLoud = [&](std::int64_t k) { return std::abs(int(s[std::size_t(k)])) > HeardSound::loud; };
    while (i < n) {
        while (i < n && !isLoud(i))
            ++i;
        if (i >= n)
            break;
        Stretch stretch;
        stretch.first = i;
        std::int64_t last = i;
        std::int64_t crossings = 0;
        std::int64_t soundingFrames = 0;
        std::int64_t k = i + 1;
        for (; k < n; ++k) {
            if (isLoud(k)) {
                const std::int64_t quiet = k - last - 1;
                if (quiet >= silence) {
                    if (stretch.silences == 0)
                        stretch.firstSilenceAtMs = double(last + 1 - stretch.first) * 1000.0 / rate;
                    ++stretch.silences;
                    stretch.silentMs += double(quiet) * 1000.0 / rate;
                    stretch.longestSilenceMs =
                        std::max(stretch.longestSilenceMs, double(quiet) * 1000.0 / rate);
                } else {
                    soundingFrames += k - last;
                    if ((s[std::size_t(k)] > 0) != (s[std::size_t(last)] > 0))
                        ++crossings;
                }
                last = k;
            } else if (k - last >= split) {
                break;
            }
        }
        stretch.last = last;
        if (soundingFrames > 0)
            stretch.frequency = double(crossings) / 2.0 / (double(soundingFrames) / rate);
        stretch.first += offset;
        stretch.last += offset;
        found.push_back(stretch);
        i = last + 1;
    }
    return found;
}

//! The largest step from one sample to the next, from -1 to 1, in [from, to) of the samples.
inline double largestStep(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to)
{
    int largest = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, s.size()); ++i)
        largest = std::max(largest, std::abs(int(s[i]) - int(s[i - 1])));
    return largest / 32768.0;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double largest(const std::vector<double>& values)
{
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

inline double smallest(const std::vector<double>& values)
{
    return values.empty() ? NAN : *std::min_element(values.begin(), values.end());
}

} // namespace chimlark::bench
