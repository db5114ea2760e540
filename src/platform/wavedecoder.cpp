#include "wavedecoder.h"

#include <QFile>

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chimlark {

WaveDecoder::~WaveDecoder()
{
    close();
}

bool WaveDecoder::open(const QString& path)
{
    close();
    // Opening a FIFO for reading waits for a writer, and libsndfile would then wait for data
    // forever: open without blocking and go on only with a regular file.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);

    SF_INFO info{};
    // The descriptor stays ours, so that it is closed exactly once whatever libsndfile does.
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) {
        ::close(descriptor);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        ::close(descriptor);
        return false;
    }
    m_file = file;
    m_descriptor = descriptor;
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    m_frames = info.frames;
    m_format = info.format;
    m_failed = false;
    return true;
}

void WaveDecoder::close()
{
    if (m_file != nullptr)
        sf_close(m_file);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_file = nullptr;
    m_descriptor = -1;
    m_sampleRate = 0;
    m_channels = 0;
    m_frames = 0;
    m_format = 0;
    m_failed = false;
}

std::int64_t WaveDecoder::read(float* buffer, std::int64_t maxFrames)
{
    if (m_file == nullptr || m_failed || maxFrames <= 0)
        return 0;
    const sf_count_t count = sf_readf_float(m_file, buffer, maxFrames);
    if (count <= 0) {
        m_failed = sf_error(m_file) != SF_ERR_NO_ERROR;
        return 0;
    }
    return count;
}

} // namespace chimlark
