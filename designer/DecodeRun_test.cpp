#include "designer/DecodeRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "designer/SameBytes.h"
#include "engine/CollectingFilter.h"
#include "engine/FiscalFrame.h"
#include "engine/StreamCorpus.h"
#include "platform/text/CodePages.h"

namespace {

namespace fs = std::filesystem;

// A window stand-in: collects what the run appends, counts event passes and
// runs a hook in them.
class FakeWindow : public DecodeRun::Host {
 public:
  int SelectedModel() override { return model; }
  void AppendText(const std::string& bytes) override {
    memo += bytes;
    batches_end_with_crlf = batches_end_with_crlf && bytes.size() >= 2 &&
                            bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
  }
  void ServeEvents() override {
    ++serves;
    if (on_serve) on_serve();
  }

  int model = 0;
  std::string memo;
  int serves = 0;
  bool batches_end_with_crlf = true;
  std::function<void()> on_serve;
};

class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    // Test processes run side by side: the name holds the process id.
    path_ = fs::temp_directory_path() /
            ("designer_run_" + std::to_string(getpid()) + "_" + std::to_string(++count_) + ".log");
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { fs::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

// What the text area should hold: the engine's output for bytes fed one at a
// time, each line and block followed by CR LF.
std::string Expected(CollectingFilter& filter, PosType type, const std::string& bytes,
                     bool dosToWindows = false) {
  filter.Init();
  filter.m_dosToWindows = dosToWindows;
  filter.ClearOutputs();
  for (unsigned char c : bytes) filter.Process(type, &c, 1);
  std::string memo;
  for (const auto& out : filter.outputs()) memo += std::string(out.text.c_str()) + "\r\n";
  return memo;
}

std::string Decode(DecodeRun& run, const std::string& path, int model, bool dos = false) {
  FakeWindow window;
  window.model = model;
  run.Run(path, dos, window);
  EXPECT_TRUE(window.batches_end_with_crlf);
  return window.memo;
}

struct Case {
  const char* name;
  std::string bytes;
  int model;
  std::string memo;
};

TEST(DecodeRunTest, LinesOfAFileAsTheTextAreaShowsThem) {
  const Case cases[] = {
      {"no line end", "no line end at all", 0, ""},
      {"unfinished last line", "one\r\ntwo\r\nthree", 0, "one\r\ntwo\r\n"},
      {"blanks trimmed, empty lines dropped", "  a  \r\n\r\n\n   \nb\n", 0, "  a\r\nb\r\n"},
      {"nothing selected decodes as model 0", "x\r\ny", -1, "x\r\n"},
      {"an index of 256 is model 0 (low 8 bits)", "x\r\ny", 256, "x\r\n"},
  };
  DecodeRun run;
  for (const Case& c : cases) {
    TempFile file(c.bytes);
    EXPECT_EQ(Decode(run, file.path(), c.model), c.memo) << c.name;
  }
}

TEST(DecodeRunTest, SameBytesAsTheEngineForEveryGeneratedStreamAndModel) {
  DecodeRun run;
  CollectingFilter reference;
  for (const auto& stream : StreamCorpus::Generated()) {
    TempFile file(stream.bytes);
    for (int model : {0, 1, 10, 28, 36, 45}) {
      EXPECT_TRUE(SameBytes(Decode(run, file.path(), model),
                            Expected(reference, static_cast<PosType>(model), stream.bytes)))
          << stream.name << " model " << model;
    }
  }
}

TEST(DecodeRunTest, RealCapturesMatchTheEngine) {
  const auto captures = StreamCorpus::Captures(std::string(POS_SHARED_DATA) + "/escpos");
  if (captures.empty()) GTEST_SKIP() << "no shared captures";
  DecodeRun run;
  CollectingFilter reference;
  for (const auto& capture : captures) {
    TempFile file(capture.bytes);
    const std::string memo = Decode(run, file.path(), 0);
    EXPECT_TRUE(SameBytes(memo, Expected(reference, 0, capture.bytes))) << capture.name;
  }
}

TEST(DecodeRunTest, FileThatCannotBeReadEndsSilentlyAfterTheReset) {
  DecodeRun run;
  for (const std::string& path :
       {std::string(), std::string("/nonexistent/dir/file.log"), fs::temp_directory_path().string()}) {
    run.filter().m_dosToWindows = false;
    EXPECT_EQ(Decode(run, path, 0, true), "") << path;
    EXPECT_TRUE(run.filter().m_dosToWindows) << path;  // the run still set the flag
    EXPECT_FALSE(run.running());
  }
}

TEST(DecodeRunTest, DosToWindowsWithModel1ConvertsTwice) {
  // "Чек 1" in code page 866.
  const std::string oem = "\x97\xA5\xAA 1";
  std::string twice = oem;
  OemToCharBuffA(twice.data(), twice.data(), static_cast<unsigned long>(twice.size()));
  OemToCharBuffA(twice.data(), twice.data(), static_cast<unsigned long>(twice.size()));
  std::string once = oem;
  OemToCharBuffA(once.data(), once.data(), static_cast<unsigned long>(once.size()));
  ASSERT_NE(once, twice);

  DecodeRun run;
  TempFile file(oem + "\r\n");
  EXPECT_EQ(Decode(run, file.path(), 1, true), twice + "\r\n");
  EXPECT_EQ(Decode(run, file.path(), 1, false), once + "\r\n");
  EXPECT_EQ(Decode(run, file.path(), 0, true), once + "\r\n");
}

// A fiscal request frame: STX, password, id, command, fields, ETX, checksum.
std::string Frame(const std::string& code, const std::string& fields) {
  return FiscalFrame("PONE1" + code + fields);
}

TEST(DecodeRunTest, FiscalTotalsCarryFromOneRunToTheNext) {
  // The first file opens a receipt and sells 1 x 10; the second sells
  // 2 x 5 and closes it: the total counts both items.
  TempFile first(Frame("20", "2\x1C") + Frame("30", "X\x1C" "1\x1C" "1\x1C" "10\x1C" "1\x1C" "1\x1C"));
  TempFile second(Frame("30", "X\x1C" "1\x1C" "2\x1C" "5\x1C" "1\x1C" "1\x1C") + Frame("22", "Thanks\x1C"));
  DecodeRun run;
  Decode(run, first.path(), 36);
  const std::string memo = Decode(run, second.path(), 36);
  EXPECT_NE(memo.find("<TotalSumm>20.00</TotalSumm>"), std::string::npos) << memo;

  // A fresh filter knows nothing of the first file's receipt.
  DecodeRun fresh;
  const std::string alone = Decode(fresh, second.path(), 36);
  EXPECT_NE(alone, memo);
  EXPECT_EQ(alone.find("<TotalSumm>20.00</TotalSumm>"), std::string::npos);
}

TEST(DecodeRunTest, LongRunServesEventsAndStopsOnRequestKeepingTheLinesShown) {
  const std::string bytes = StreamCorpus::SyntheticCapture(16 << 20);
  TempFile file(bytes);
  CollectingFilter reference;
  const std::string full = Expected(reference, 0, bytes);

  DecodeRun run;
  FakeWindow window;
  window.on_serve = [&] {
    EXPECT_TRUE(run.running());
    if (window.serves == 2) run.RequestStop();
  };
  run.Run(file.path(), false, window);
  EXPECT_EQ(window.serves, 2);
  EXPECT_FALSE(window.memo.empty());
  EXPECT_LT(window.memo.size(), full.size());
  EXPECT_EQ(full.compare(0, window.memo.size(), window.memo), 0);  // a prefix, in order
  EXPECT_FALSE(run.running());

  // The next run starts afresh: a stop left over does not end it.
  run.RequestStop();
  EXPECT_TRUE(SameBytes(Decode(run, file.path(), 0), full));
}

TEST(DecodeRunTest, ModelChosenDuringTheRunAppliesAfterTheEventPass) {
  // The first event pass chooses model 2: the text area holds what the
  // filter makes of the bytes before that pass as model 0 and of every byte
  // after it as model 2, one filter throughout.
  const std::string bytes = StreamCorpus::SyntheticCapture(16 << 20);
  TempFile file(bytes);
  DecodeRun run;
  FakeWindow window;
  uint64_t switched_at = 0;
  window.on_serve = [&] {
    if (window.serves == 1) switched_at = run.bytes_fed();
    window.model = 2;
  };
  run.Run(file.path(), false, window);
  ASSERT_GE(window.serves, 1);
  ASSERT_GT(switched_at, 0u);
  ASSERT_LT(switched_at, bytes.size());

  CollectingFilter reference;
  reference.Init();
  for (size_t i = 0; i < bytes.size(); ++i) {
    reference.Process(i < switched_at ? 0 : 2, reinterpret_cast<const unsigned char*>(&bytes[i]), 1);
  }
  std::string expected;
  for (const auto& out : reference.outputs()) expected += std::string(out.text.c_str()) + "\r\n";
  // The switch shows: neither model alone gives these lines.
  ASSERT_NE(expected, Expected(reference, 0, bytes));
  ASSERT_NE(expected, Expected(reference, 2, bytes));
  EXPECT_TRUE(SameBytes(window.memo, expected)) << "model 2 from byte " << switched_at;
}

TEST(DecodeRunTest, FileThatGrowsOrVanishesDuringTheRunIsReadToItsEnd) {
  const std::string bytes = StreamCorpus::SyntheticCapture(16 << 20);
  const std::string tail = "appended later\r\n";
  TempFile file(bytes);
  DecodeRun run;
  FakeWindow window;
  window.on_serve = [&] {
    if (window.serves != 1) return;
    std::ofstream(file.path(), std::ios::binary | std::ios::app) << tail;
    fs::remove(file.path());
  };
  run.Run(file.path(), false, window);
  ASSERT_GE(window.serves, 1);
  CollectingFilter reference;
  EXPECT_TRUE(SameBytes(window.memo, Expected(reference, 0, bytes + tail)));
}

// A FIFO in a folder of its own, removed with it.
class Fifo {
 public:
  Fifo() {
    std::string pattern = (fs::temp_directory_path() / "designer_fifo.XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    EXPECT_EQ(mkfifo(path().c_str(), 0600), 0);
  }
  ~Fifo() { fs::remove_all(dir_); }
  std::string path() const { return (dir_ / "capture.fifo").string(); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// A flag one thread raises and another waits for, with a deadline past
// which the waiter gives up (a failing test then ends instead of hanging).
class Signal {
 public:
  void Raise() {
    std::lock_guard lock(mutex_);
    raised_ = true;
    changed_.notify_all();
  }
  bool Wait(std::chrono::seconds deadline = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

TEST(DecodeRunTest, StreamWithoutDataIsWaitedForWithEventsServedAndAStopEndsTheWait) {
  Fifo fifo;
  const fs::path link = fifo.dir() / "link.log";
  fs::create_symlink(fifo.path(), link);
  for (const std::string& path : {fifo.path(), link.string(), std::string("/dev/zero")}) {
    DecodeRun run;
    FakeWindow window;
    window.on_serve = [&] {
      EXPECT_TRUE(run.running());
      if (window.serves == 3) run.RequestStop();
    };
    Signal ended;
    // A run that waits in its open (no event pass ever) is released by a
    // writer that comes and goes, after the deadline.
    std::thread release([&] {
      if (ended.Wait()) return;
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    run.Run(path, false, window);
    ended.Raise();
    release.join();
    EXPECT_EQ(window.serves, 3) << path;
    EXPECT_EQ(window.memo, "") << path;
    EXPECT_FALSE(run.running());
  }
}

TEST(DecodeRunTest, FifoIsDecodedAsItsBytesArriveUntilTheWriterClosesIt) {
  Fifo fifo;
  DecodeRun run;
  FakeWindow window;
  Signal first_shown;
  window.on_serve = [&] {
    if (window.memo == "first line\r\n") first_shown.Raise();
  };
  bool shown_while_open = false;
  // The writer holds the FIFO open until its first line is shown.
  std::thread writer([&] {
    const int fd = ::open(fifo.path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string first = "first line\r\nsec";
    const std::string rest = "ond\r\npending";
    EXPECT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    shown_while_open = first_shown.Wait();
    EXPECT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(fd);
  });
  run.Run(fifo.path(), false, window);
  writer.join();
  EXPECT_TRUE(shown_while_open);
  EXPECT_EQ(window.memo, "first line\r\nsecond\r\n");
  EXPECT_FALSE(run.running());
}

}  // namespace
