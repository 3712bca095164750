// DecodeRun decodes one captured register file into the designer's text
// area: it resets the program's one filter, feeds it the file's bytes one
// per Process call with the model the window shows, and hands the lines to
// the window.
//
// The window stays alive during a long run. About every kServeInterval, or
// sooner once kMaxBatch bytes of lines wait, the run hands the lines produced
// so far to the window as one batch (each line followed by CR LF), lets the
// window serve its pending events, then reads the model list again and
// checks the stop flag: a model chosen during the run applies from the next
// byte, and a stop ends the run after the byte just fed, with every line
// produced so far shown. A line still pending at the end of the file is not
// shown. A file that cannot be opened ends the run silently, after the
// filter was reset; a read error ends it like the end of the file.
//
// The file is never waited for with the window's events unserved: it is
// opened and read without blocking, so a FIFO or a character device (a live
// capture) is decoded as its bytes arrive, the passes go on every
// kServeInterval while the run waits for them, and a stop ends the wait. A
// FIFO's stream ends when its writer closes it.
//
// The filter lives as long as the DecodeRun, so what CFilter::Init keeps
// (receipt totals, a pending fiscal frame) passes from one run to the next.
// One thread.
#ifndef POSBRIDGE_DESIGNER_DECODERUN_H_
#define POSBRIDGE_DESIGNER_DECODERUN_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "designer/CFilterEx.h"
#include "designer/LineSink.h"

class DecodeRun : private LineSink {
 public:
  // What the run needs of the window.
  class Host {
   public:
    virtual ~Host() = default;
    // The model list's selected index, -1 when none is selected.
    virtual int SelectedModel() = 0;
    // Appends whole lines, each followed by CR LF, to the text area.
    virtual void AppendText(const std::string& bytes) = 0;
    // Lets the window repaint and handle its pending events (keys, menus).
    virtual void ServeEvents() = 0;
  };

  // The longest time the run keeps lines and events waiting.
  static constexpr std::chrono::milliseconds kServeInterval{20};
  // The most line bytes kept waiting for the next event pass. The text area
  // takes a batch in time proportional to its size, so time alone decides
  // the passes; this only bounds what a run holds besides the text area.
  static constexpr size_t kMaxBatch = 1024 * 1024;

  DecodeRun() : filter_(*this) {}

  DecodeRun(const DecodeRun&) = delete;
  DecodeRun& operator=(const DecodeRun&) = delete;

  // Decodes the file at path (an empty path opens nothing) with the OEM flag
  // dosToWindows. Returns when the file is done or a stop was requested.
  void Run(const std::string& path, bool dosToWindows, Host& host);

  // Esc: the run in progress ends at its next event pass. A request made
  // while no run goes on is cleared by the next run's start.
  void RequestStop() { stop_requested_ = true; }

  bool running() const { return running_; }
  // The bytes of the current (or last) run fed to the filter so far.
  uint64_t bytes_fed() const { return fed_; }
  CFilterEx& filter() { return filter_; }

 private:
  using Clock = std::chrono::steady_clock;

  void AddLine(std::string_view line) override;
  // Feeds bytes, with the event passes that fall due; false on a stop.
  bool Feed(const unsigned char* bytes, size_t size, Host& host);
  // One event pass: the pending lines to the host, events served, the model
  // read again. False once a stop was requested.
  bool Pass(Host& host);

  CFilterEx filter_;
  std::string pending_;
  PosType model_ = 0;
  Clock::time_point next_pass_;
  unsigned since_clock_ = 0;
  uint64_t fed_ = 0;
  bool stop_requested_ = false;
  bool running_ = false;
};

#endif  // POSBRIDGE_DESIGNER_DECODERUN_H_
