// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/pulsesoundservice.h"

#include "decoder/wavedecoder.h"
#include "services/beepservice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QScopeGuard>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace chimlark {

namespace {

//! What the stream keeps queued, and how much room there is before the server asks for more.
//! Each request wakes this process, so they are few and large: ten a second. When one comes the
//! queue still holds 330 ms, enough to ride out a feed that wakes 100 ms late three times over, and
//! a file no longer than the queue reaches the server in its first write. Both servers ask the
//! device for the stream's queue less two requests: 230 ms, no shorter, so they wake no more
//! often for it. Escape does not wait for the queue: the fade is written where the server plays
//! next.
constexpr pa_usec_t queuedUs = 430000;
constexpr pa_usec_t requestUs = 100000;
//! Escape lowers the sound to silence over this long instead of cutting it in one sample.
constexpr pa_usec_t fadeUs = 6000;
//! How far ahead of what PulseAudio has taken the fade starts: time for the write to arrive.
constexpr pa_usec_t takenAheadUs = 2000;
//! How long a connection or a stream may take to become ready before the play gives up.
constexpr pa_usec_t readyTimeoutUs = 3000000;
//! How often the end of a fade is looked for.
constexpr pa_usec_t fadePollUs = 1000;
//! Bursts taken before the fade arrived that the fade follows; more means a server that is no
//! longer playing at its own pace.
constexpr int maxFadeRewrites = 8;

std::int64_t framesFor(pa_usec_t us, int rate)
{
    return std::int64_t(us) * rate / 1000000;
}

//! The mainloop's time, so long from now.
const timeval* later(pa_usec_t us)
{
    thread_local timeval when{};
    pa_gettimeofday(&when);
    return pa_timeval_add(&when, us);
}

bool sameSampleFormat(const pa_sample_spec& a, const pa_sample_spec& b)
{
    return a.format == b.format && a.rate == b.rate && a.channels == b.channels;
}

} // namespace

//! One play of one open file. Lives on the stack of play(); its fields are touched by the sound
//! server's thread (in libpulse's callbacks) and by the GUI thread, always with the mainloop's lock.
struct Playback
{
    enum class Result
    {
        Running,
        Played,
        NothingToPlay,
        Unplayable
    };

    Playback(WaveDecoder& file, pa_threaded_mainloop* mainloop)
        : decoder(file), loop(mainloop), rate(decoder.sampleRate()), channels(decoder.channels()),
          frameBytes(std::size_t(channels) * sizeof(float)),
          ringFrames(std::max<std::int64_t>(4096, framesFor(2 * queuedUs + 500000, rate))),
          ring(std::size_t(ringFrames) * std::size_t(channels))
    {}

    WaveDecoder& decoder;
    pa_threaded_mainloop* loop;
    pa_stream* stream = nullptr;
    bool keepsQueueBeyondWrite = true;
    const int rate;
    const int channels;
    const std::size_t frameBytes;
    //! The last frames written, by their index in the stream: where Escape's fade starts is
    //! behind what was written.
    const std::int64_t ringFrames;
    std::vector<float> ring;
    std::vector<float> block;
    std::int64_t written = 0; //!< frames written, from the stream's start
    bool decodedAll = false;
    bool stopping = false;
    std::int64_t fadeStart = -1;
    std::int64_t fadeEnd = -1;
    int fadeRewrites = 0;
    bool fadeUnchecked = false; //!< whether the server has yet to say where it took the fade
    pa_time_event* fadePoll = nullptr;
    pa_time_event* deadline = nullptr;
    Result result = Result::Running;
    std::function<void()> ended; //!< called once, on the sound server's thread
    //! The requests whose answers would call back into this play.
    std::vector<pa_operation*> pending;

    bool keep(pa_operation* operation)
    {
        if (operation == nullptr)
            return false;
        pending.push_back(operation);
        return true;
    }

    //! Answers still due for a closed stream would come once this is gone.
    void cancelPending()
    {
        for (pa_operation* operation : pending) {
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
        pending.clear();
    }

    float* ringAt(std::int64_t frame)
    {
        return ring.data() + std::size_t(frame % ringFrames) * std::size_t(channels);
    }

    //! Decodes up to `frames` frames after the last written, into `into` and the ring; how many
    //! came.
    std::int64_t decode(float* into, std::int64_t frames)
    {
        if (decodedAll)
            return 0;
        std::int64_t got = 0;
        while (got < frames) {
            const std::int64_t n =
                decoder.read(into + std::size_t(got) * std::size_t(channels), frames - got);
            if (n <= 0) {
                decodedAll = true;
                break;
            }
            got += n;
        }
        // The decoder never gives more than the header's count: the end is known as it goes.
        if (written + got >= decoder.frames())
            decodedAll = true;
        for (std::int64_t done = 0; done < got;) {
            const std::int64_t at = (written + done) % ringFrames;
            const std::int64_t run = std::min(got - done, ringFrames - at);
            std::memcpy(ring.data() + std::size_t(at) * std::size_t(channels),
                        into + std::size_t(done) * std::size_t(channels), std::size_t(run) * frameBytes);
            done += run;
        }
        return got;
    }

    //! The same, for frames that are not to be written as they come.
    std::int64_t decode(std::int64_t frames)
    {
        block.resize(std::size_t(frames) * std::size_t(channels));
        return decode(block.data(), frames);
    }

    //! From the stream's request: as much of the file as it has room for, decoded straight into
    //! the server's buffers, and the drain right after the last of it, so that the server plays
    //! the last part at once.
    void feed(std::size_t bytes)
    {
        if (result != Result::Running || stopping || decodedAll)
            return;
        auto frames = std::int64_t(bytes / frameBytes);
        while (frames > 0 && !decodedAll) {
            void* buffer = nullptr;
            std::size_t size = std::size_t(frames) * frameBytes;
            if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) {
                finish(Result::Unplayable);
                return;
            }
            if (size < frameBytes) {
                pa_stream_cancel_write(stream);
                finish(Result::Unplayable);
                return;
            }
            const std::int64_t want = std::min(frames, std::int64_t(size / frameBytes));
            const std::int64_t got = decode(static_cast<float*>(buffer), want);
            if (got > 0) {
                pa_stream_write(stream, buffer, std::size_t(got) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
                written += got;
                frames -= got;
            } else {
                pa_stream_cancel_write(stream);
            }
        }
        if (decodedAll) {
            if (written == 0) {
                finish(decoder.failed() ? Result::Unplayable : Result::NothingToPlay);
                return;
            }
            keep(pa_stream_drain(stream, &Playback::drained, this));
        }
    }

    static void drained(pa_stream*, int success, void* self)
    {
        auto* playback = static_cast<Playback*>(self);
        if (playback->result != Result::Running)
            return;
        playback->finish(success != 0 || playback->stopping ? Result::Played : Result::Unplayable);
    }

    void finish(Result how)
    {
        if (result != Result::Running)
            return;
        result = how;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        if (fadePoll != nullptr)
            api->time_free(fadePoll);
        if (deadline != nullptr)
            api->time_free(deadline);
        fadePoll = nullptr;
        deadline = nullptr;
        if (ended)
            ended();
    }

    //! Escape: asks where the server is, to write the fade from there. PipeWire's pulse server
    //! first drops what is queued: what its graph has taken plays on, the queue's read index then
    //! stands where the next sample will come from, and the fade is taken in the next cycle
    //! instead of after the part of the queue a write cannot reach.
    void stop()
    {
        if (result != Result::Running || stopping)
            return;
        stopping = true;
        if (!keepsQueueBeyondWrite)
            keep(pa_stream_flush(stream, nullptr, nullptr));
        if (!keep(pa_stream_update_timing_info(stream, &Playback::timed, this)))
            finish(Result::Played);
    }

    static void timed(pa_stream*, int success, void* self)
    {
        auto* playback = static_cast<Playback*>(self);
        if (playback->result == Result::Running)
            playback->writeFade(success != 0);
    }

    //! The next few milliseconds from where the server plays next, lowered to silence: the same
    //! samples as were queued there, so the sound runs on unbroken into the fade. PipeWire's
    //! pulse server, its queue dropped, plays the fade after what its graph has taken, and the
    //! drain ends the call. PulseAudio keeps what was queued beyond the fade, which is written
    //! over with silence, and the call ends once the fade has been heard.
    void writeFade(bool timed)
    {
        std::int64_t from = written;
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        if (timed && timing != nullptr && !timing->read_index_corrupt) {
            from = timing->read_index / std::int64_t(frameBytes);
            if (keepsQueueBeyondWrite)
                from += framesFor(takenAheadUs, rate);
        }
        // Unknown where the server stands, the fade goes where it reads next all the same.
        const bool placed =
            keepsQueueBeyondWrite || (timed && timing != nullptr && !timing->read_index_corrupt);
        writeFadeFrom(from, placed, timed);
    }

    void writeFadeAt(std::int64_t from) { writeFadeFrom(from, true, true); }

    void writeFadeFrom(std::int64_t from, bool placed, bool timed)
    {
        from = std::clamp(from, std::max<std::int64_t>(0, written - ringFrames + 1), written);
        const std::int64_t fadeFrames = std::max<std::int64_t>(1, framesFor(fadeUs, rate));
        // What the fade needs beyond what was written comes from the file.
        const std::int64_t limit =
            written + (from + fadeFrames > written ? decode(from + fadeFrames - written) : 0);
        std::vector<float> fade(std::size_t(fadeFrames) * std::size_t(channels), 0.0f);
        const std::int64_t end = std::min(from + fadeFrames, limit);
        for (std::int64_t frame = from; frame < end; ++frame) {
            const std::int64_t i = frame - from;
            const auto gain = float(double(fadeFrames - i) / double(fadeFrames + 1));
            const float* source = ringAt(frame);
            for (int c = 0; c < channels; ++c)
                fade[std::size_t(i) * std::size_t(channels) + std::size_t(c)] = source[c] * gain;
        }
        if (end > from)
            pa_stream_write(stream, fade.data(), std::size_t(end - from) * frameBytes, nullptr,
                            placed ? from * std::int64_t(frameBytes) : 0,
                            placed ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE_ON_READ);
        if (!keepsQueueBeyondWrite) {
            written = end;
            keep(pa_stream_drain(stream, &Playback::drained, this));
            return;
        }
        if (written > end) {
            const std::vector<float> silence(std::size_t(written - end) * std::size_t(channels), 0.0f);
            pa_stream_write(stream, silence.data(), silence.size() * sizeof(float), nullptr,
                            end * std::int64_t(frameBytes), PA_SEEK_ABSOLUTE);
        }
        written = std::max(written, end);
        fadeStart = from;
        fadeEnd = end;
        // Answered once the server has taken the fade: it tells whether a burst was rendered
        // between the position's answer and the fade's arrival.
        fadeUnchecked = timed && keep(pa_stream_update_timing_info(stream, &Playback::fadeTaken, this));
        if (fadePoll == nullptr) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
            fadePoll = api->time_new(api, nullptr, &Playback::pollFade, this);
        }
        schedule(fadePoll, 0);
    }

    //! A burst the sink took before the fade arrived played the sound on at full level past the
    //! fade's start, and would cut to silence there: the fade is written again from where the
    //! sound now stands, which no burst has taken yet.
    static void fadeTaken(pa_stream*, int success, void* self)
    {
        auto* playback = static_cast<Playback*>(self);
        playback->fadeUnchecked = false;
        if (playback->result != Result::Running || success == 0)
            return;
        const pa_timing_info* timing = pa_stream_get_timing_info(playback->stream);
        if (timing == nullptr || timing->read_index_corrupt)
            return;
        const std::int64_t readFrame = timing->read_index / std::int64_t(playback->frameBytes);
        if (readFrame <= playback->fadeStart || playback->fadeRewrites >= maxFadeRewrites)
            return;
        ++playback->fadeRewrites;
        playback->writeFadeAt(readFrame);
    }

    void schedule(pa_time_event* event, pa_usec_t afterUs)
    {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        api->time_restart(event, later(afterUs));
    }

    static void pollFade(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self)
    {
        auto* playback = static_cast<Playback*>(self);
        pa_usec_t heard = 0;
        if (!playback->fadeUnchecked && pa_stream_get_time(playback->stream, &heard) == 0 &&
            std::int64_t(heard) * playback->rate / 1000000 >= playback->fadeEnd) {
            playback->finish(Result::Played);
            return;
        }
        playback->schedule(event, fadePollUs);
    }

    static void timedOut(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
    {
        static_cast<Playback*>(self)->finish(Result::Played);
    }
};

//! The connection to the sound server, on a thread of libpulse's own, and the stream kept ready
//! for the next play. Everything but the constructor and destructor runs with the lock held.
class PulseSoundService::Server
{
public:
    Server() : m_loop(pa_threaded_mainloop_new())
    {
        if (m_loop == nullptr)
            return;
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            return;
        }
        // Connecting now spares the first play the wait.
        const Lock lock(m_loop);
        connect();
    }

    ~Server()
    {
        if (m_loop == nullptr)
            return;
        {
            const Lock lock(m_loop);
            dropPrepared();
            dropContext();
        }
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    //! Holds the mainloop's lock while it lives.
    class Lock
    {
    public:
        explicit Lock(pa_threaded_mainloop* loop) : m_loop(loop)
        {
            if (m_loop != nullptr)
                pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock()
        {
            if (m_loop != nullptr)
                pa_threaded_mainloop_unlock(m_loop);
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    pa_threaded_mainloop* loop() const { return m_loop; }

    //! Whether the server is PipeWire's pulse server, whose queue ends at a stream's last write.
    bool isPipeWire() const { return m_pipeWire; }

    //! A connection that is ready, made again if the last one ended (a server restarted).
    bool ready()
    {
        if (m_loop == nullptr)
            return false;
        if (m_context == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
            dropPrepared();
            dropContext();
            connect();
        }
        if (m_context == nullptr)
            return false;
        waitWhile([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY;
        });
        return pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    //! A ready stream of the format, the one prepared if it suits, else a new one; null if none
    //! could be made. Corked, nothing written to it.
    pa_stream* take(const pa_sample_spec& sampleFormat, const pa_channel_map& map)
    {
        pa_stream* stream = nullptr;
        if (m_prepared != nullptr && sameSampleFormat(m_preparedFormat, sampleFormat) &&
            pa_channel_map_equal(&m_preparedMap, &map) != 0) {
            stream = m_prepared;
            m_prepared = nullptr;
        } else {
            dropPrepared();
            stream = open(sampleFormat, map);
        }
        if (stream == nullptr)
            return nullptr;
        waitWhile([stream] { return pa_stream_get_state(stream) == PA_STREAM_CREATING; });
        if (pa_stream_get_state(stream) != PA_STREAM_READY) {
            close(stream);
            return nullptr;
        }
        return stream;
    }

    //! Connects a stream of the format for the next play, unless one is ready already.
    void prepare(const pa_sample_spec& sampleFormat, const pa_channel_map& map)
    {
        if (m_prepared != nullptr && sameSampleFormat(m_preparedFormat, sampleFormat) &&
            pa_channel_map_equal(&m_preparedMap, &map) != 0 &&
            PA_STREAM_IS_GOOD(pa_stream_get_state(m_prepared)))
            return;
        dropPrepared();
        if (m_context == nullptr || pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return;
        m_prepared = open(sampleFormat, map);
        m_preparedFormat = sampleFormat;
        m_preparedMap = map;
    }

    static void close(pa_stream* stream)
    {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }

private:
    void connect()
    {
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Chimlark32");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "chimlark32");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "chimlark32");
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
        m_context =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Chimlark32", properties);
        pa_proplist_free(properties);
        if (m_context == nullptr)
            return;
        pa_context_set_state_callback(m_context, &Server::contextChanged, this);
        // No server of its own started: where there is none, there is no sound.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            dropContext();
    }

    static void contextChanged(pa_context* context, void* self)
    {
        auto* server = static_cast<Server*>(self);
        if (pa_context_get_state(context) == PA_CONTEXT_READY) {
            if (pa_operation* info = pa_context_get_server_info(context, &Server::serverInfo, server))
                pa_operation_unref(info);
        }
        pa_threaded_mainloop_signal(server->m_loop, 0);
    }

    static void serverInfo(pa_context*, const pa_server_info* info, void* self)
    {
        if (info != nullptr && info->server_name != nullptr)
            static_cast<Server*>(self)->m_pipeWire = std::strstr(info->server_name, "PipeWire") != nullptr;
    }

    static void streamChanged(pa_stream*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<Server*>(self)->m_loop, 0);
    }

    pa_stream* open(const pa_sample_spec& sampleFormat, const pa_channel_map& map)
    {
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "chimlark32");
        pa_stream* stream =
            pa_stream_new_with_proplist(m_context, "Chimlark32", &sampleFormat, &map, properties);
        pa_proplist_free(properties);
        if (stream == nullptr)
            return nullptr;
        pa_stream_set_state_callback(stream, &Server::streamChanged, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = std::uint32_t(-1);
        attributes.tlength = std::uint32_t(pa_usec_to_bytes(queuedUs, &sampleFormat));
        attributes.prebuf = std::uint32_t(-1);
        attributes.minreq = std::uint32_t(pa_usec_to_bytes(requestUs, &sampleFormat));
        attributes.fragsize = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                             PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
            pa_stream_unref(stream);
            return nullptr;
        }
        return stream;
    }

    //! Waits on the mainloop while the condition holds, for a few seconds at most.
    template <typename Condition> void waitWhile(Condition condition)
    {
        bool expired = false;
        struct Expiry
        {
            pa_threaded_mainloop* loop;
            bool* expired;
        } expiry{m_loop, &expired};
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        const timeval when = *later(readyTimeoutUs);
        pa_time_event* timer = api->time_new(
            api, &when,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
                auto* e = static_cast<Expiry*>(data);
                *e->expired = true;
                pa_threaded_mainloop_signal(e->loop, 0);
            },
            &expiry);
        while (!expired && condition())
            pa_threaded_mainloop_wait(m_loop);
        api->time_free(timer);
    }

    void dropPrepared()
    {
        if (m_prepared != nullptr)
            close(m_prepared);
        m_prepared = nullptr;
    }

    void dropContext()
    {
        if (m_context == nullptr)
            return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    pa_threaded_mainloop* m_loop;
    pa_context* m_context = nullptr;
    bool m_pipeWire = false;
    pa_stream* m_prepared = nullptr;
    pa_sample_spec m_preparedFormat{};
    pa_channel_map m_preparedMap{};

    friend class PulseSoundService;

public:
    Playback* current = nullptr; //!< the play under way, for stop()
};

PulseSoundService::PulseSoundService(BeepService& beep) : m_beep(beep), m_server(std::make_unique<Server>())
{}

PulseSoundService::~PulseSoundService() = default;

void PulseSoundService::stop()
{
    const Server::Lock lock(m_server->loop());
    if (m_server->current != nullptr)
        m_server->current->stop();
}

void PulseSoundService::play(const QString& path)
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
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, std::uint32_t(decoder.sampleRate()), std::uint8_t(0)};
    pa_channel_map map{};
    if (decoder.channels() <= 0 || decoder.channels() > int(PA_CHANNELS_MAX) || decoder.sampleRate() <= 0 ||
        (sampleFormat.channels = std::uint8_t(decoder.channels()),
         pa_sample_spec_valid(&sampleFormat) == 0) ||
        pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_WAVEEX) == nullptr) {
        m_beep.beep();
        return;
    }

    QEventLoop waiting;
    Playback playback(decoder, m_server->loop());
    {
        const Server::Lock lock(m_server->loop());
        pa_stream* stream = m_server->ready() ? m_server->take(sampleFormat, map) : nullptr;
        if (stream == nullptr) {
            m_beep.beep();
            return;
        }
        playback.keepsQueueBeyondWrite = !m_server->isPipeWire();
        playback.stream = stream;
        playback.ended = [&waiting] {
            QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
        };
        pa_stream_set_state_callback(
            stream,
            [](pa_stream* s, void* self) {
                auto* p = static_cast<Playback*>(self);
                if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
                    p->finish(Playback::Result::Unplayable);
                pa_threaded_mainloop_signal(p->loop, 0);
            },
            &playback);
        pa_stream_set_write_callback(
            stream,
            [](pa_stream*, std::size_t bytes, void* self) { static_cast<Playback*>(self)->feed(bytes); },
            &playback);
        // Should the server never report the end: the file's length, with seconds to spare.
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_server->loop());
        playback.deadline = api->time_new(api, nullptr, &Playback::timedOut, &playback);
        playback.schedule(playback.deadline,
                          pa_usec_t(decoder.frames() * 1000000 / std::max(1, decoder.sampleRate())) +
                              3000000);
        const std::size_t room = pa_stream_writable_size(stream);
        playback.feed(room == std::size_t(-1) ? 0 : room);
        if (playback.result == Playback::Result::Running) {
            if (pa_operation* uncork = pa_stream_cork(stream, 0, nullptr, nullptr))
                pa_operation_unref(uncork);
            m_server->current = &playback;
        }
        // The next file is most likely of the same kind.
        m_server->prepare(sampleFormat, map);
    }
    // The caller holds the windows' input meanwhile (and calls stop() on Escape).
    if (playback.result == Playback::Result::Running)
        waiting.exec();
    {
        const Server::Lock lock(m_server->loop());
        m_server->current = nullptr;
        playback.ended = nullptr;
        playback.finish(Playback::Result::Played);
        playback.cancelPending();
        Server::close(playback.stream);
        playback.stream = nullptr;
    }
    if (playback.result == Playback::Result::Unplayable)
        m_beep.beep();
}

} // namespace chimlark
