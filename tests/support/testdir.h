// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "wavebytes.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace chimlark::test {

//! A temporary directory with helpers to make files and folders in it.
class TestDir
{
public:
    TestDir();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const;

    //! Creates the file (and its folders) with the given contents; returns its path.
    QString createFile(const QString& relative, const QByteArray& contents = QByteArray("data"));
    //! Creates a short valid WAVE file: mono 16-bit PCM of the given frequency and length.
    QString createWave(const QString& relative, double seconds = 0.05, double frequency = 440,
                       int sampleRate = 8000);
    QString createDirectory(const QString& relative);

    QByteArray contents(const QString& relative) const;
    bool exists(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace chimlark::test
