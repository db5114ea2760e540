// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

class BeepService;
class FileFacts;
class FileService;
class HelpService;
class MessageBoxService;
class PointerService;
class SettingsStore;
class SoundService;
class Trash;
class VolumeService;

//! The outside services a window works with, handed to it at construction. Not owned.
struct Services
{
    SettingsStore& settings;
    FileService& files;
    Trash& trash;
    SoundService& sound;
    HelpService& help;
    MessageBoxService& messages;
    BeepService& beep;
    PointerService& pointer;
    VolumeService& volumes;
    FileFacts& facts;
};

} // namespace chimlark
