#pragma once
// THoldStill: while long work runs on the GUI thread (a save, a search for a
// compressed block), the program holds still: no input reaches a window and
// no window closes, but the windows keep painting, and once the work has
// taken longer than a moment the status bar shows how far it is. Work that
// may be stopped lets Esc through to stop it.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace vorbelle {

class THoldStill {
 public:
  enum class Escape {
    Held,   // swallowed like every other key
    Stops,  // stops the work
  };
  // `note` gives the status bar's text for a percentage done.
  THoldStill(std::function<QString(int percent)> note, Escape escape);
  ~THoldStill();
  THoldStill(const THoldStill&) = delete;
  THoldStill& operator=(const THoldStill&) = delete;

  // The work has done `done` of `total`: past the moment, shows it and lets
  // the windows paint (and an Esc through). False once Esc has stopped the work.
  bool Report(uint64_t done, uint64_t total);

  // Whether some work holds the program still now.
  static bool Active();

 private:
  std::function<QString(int)> note_;
  Escape escape_;
  std::unique_ptr<QObject> filter_;
  bool stopped_ = false;
  uint32_t start_;
  bool shown_ = false;
  int percent_ = -1;
};

}  // namespace vorbelle
