// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

//! A playable sound file's format, as its header tells it: figures and kinds, no words, so that
//! each window words them its own way.
struct SoundFormat
{
    //! How one sample is stored, where its size alone would mislead.
    enum class Sample
    {
        Other, //!< a kind the program does not name
        Pcm8,
        Pcm16,
        Pcm24,
        Pcm32,
        Float32,
        Float64,
        MuLaw,
        ALaw,
        ImaAdpcm,
        MsAdpcm,
    };

    //! The length, from the frames the file's bytes hold.
    double seconds = 0;
    int sampleRate = 0;
    Sample sample = Sample::Other;
    int channels = 0;

    friend bool operator==(const SoundFormat&, const SoundFormat&) = default;
};

} // namespace chimlark
