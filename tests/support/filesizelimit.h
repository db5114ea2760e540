// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QtGlobal>

#include <sys/resource.h>

namespace chimlark::test {

//! Lowers the soft file size limit for its lifetime: a write past it fails with EFBIG (the test
//! main ignores SIGXFSZ).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
            qFatal("cannot read the file size limit");
        struct rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            qFatal("cannot limit the file size");
    }
    ~FileSizeLimit()
    {
        if (::setrlimit(RLIMIT_FSIZE, &m_previous) != 0)
            qFatal("cannot restore the file size limit");
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_previous;
};

} // namespace chimlark::test
