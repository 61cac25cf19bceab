#pragma once
// The windows' side of saving: one call for every kind of file the program
// writes (images, palettes, bitmaps), and the words for what went wrong.

#include <QString>
#include <cstdint>
#include <span>

#include "image/save_file.h"

namespace vorbelle {

// Saves bytes as the file at path (SaveFile) while the program holds still:
// never over the file of an open view (SaveOptions::HeldFiles), but the one
// options.OwnFile names, and
// no input reaches any window and no window closes until it returns, so the
// bytes cannot change under the save and no second save starts. A save that
// takes longer than a moment shows its progress in the status bar and keeps
// the windows painting. A save whose folder could not be flushed says so in
// the status bar; failures are the caller's to show.
SaveResult SaveWithProgress(const QString& path, std::span<const uint8_t> bytes,
                            SaveOptions options = {});

// Whether a save is running (every command that saves refuses to start then).
bool SaveRunning();

// Why a save failed, in Greek: its errno's reason, or which open image's file
// the target is.
QString SaveErrorText(const SaveResult& result);

// The sentence that tells where the old bytes of a failed save are.
QString OldBytesSentence(const SaveResult& result);

}  // namespace vorbelle
