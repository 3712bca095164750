// Writes the seed corpora of the engine and fiscal fuzz targets, so that
// fuzzing starts from streams that reach the engine's limits (lines past
// the 5120-byte buffer, a prefixed line too long for its prefix, pending
// frame bytes past their bound) and from every model's own format, instead
// of from nothing. The streams are StreamCorpus's: the generated ones and
// the real printer captures, read in place.
//
//   fuzz_seeds OUTDIR [DATADIR]
//
// OUTDIR/engine_fuzz and OUTDIR/fiscal_fuzz are emptied and refilled, in
// the input layouts of the two targets. DATADIR is the shared data folder
// (its escpos captures are used); it defaults to the one the build knows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CFilter.h"
#include "engine/RescanningFilter.h"
#include "engine/StreamCorpus.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChunkChoices = 64;

class SeedFolder {
 public:
  SeedFolder(const fs::path& root, const std::string& target) : folder_(root / target) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (folder_ / name).string());
    ++count_;
  }

  int count() const { return count_; }

 private:
  fs::path folder_;
  int count_ = 0;
};

// The engine target reads a model byte, a chunk byte, then the stream:
// every stream under every model (and -1 and one past the table), with
// chunk sizes that differ from seed to seed.
void WriteEngineSeeds(const fs::path& root, const std::vector<StreamCorpus::Stream>& streams) {
  SeedFolder folder(root, "engine_fuzz");
  int index = 0;
  for (const auto& stream : streams) {
    for (int model = -1; model <= CFilter::kPosTypeCount; ++model) {
      const char chunk = static_cast<char>(index++ % kChunkChoices);
      folder.Write(stream.name + "-" + std::to_string(model),
                   std::string(1, static_cast<char>(model)) + chunk + stream.bytes);
    }
  }
  std::printf("engine_fuzz: %d seeds\n", folder.count());
}

// The fiscal target reads a mode byte: odd, a model-36 stream in chunks of
// 1 + (mode >> 1) % 64 bytes; even, one frame to decode.
void WriteFiscalSeeds(const fs::path& root, const std::vector<StreamCorpus::Stream>& streams) {
  SeedFolder folder(root, "fiscal_fuzz");
  auto stream_seed = [&](const std::string& name, int chunk, const std::string& bytes) {
    folder.Write("stream-" + name, std::string(1, static_cast<char>(1 + 2 * chunk)) + bytes);
  };
  int chunk = 0;
  for (const auto& stream : streams) stream_seed(stream.name, chunk++ % kChunkChoices, stream.bytes);

  std::string frames;
  for (const std::string& frame : StreamCorpus::FiscalFrames()) {
    folder.Write("frame-" + std::to_string(frames.size()), std::string(1, '\0') + frame);
    folder.Write("frame-cut-" + std::to_string(frames.size()),
                 std::string(1, '\0') + frame.substr(0, frame.size() / 2));
    frames += "\x06" + frame;
  }
  // Pending bytes at and just past their bound, with a frame start before
  // them and frames after them; and noise past the bound before frames.
  const size_t bound = RescanningFilter::kMaxPendingBytes;
  for (size_t fill : {bound - 1, bound, bound + 1}) {
    const std::string held = "\x02" + std::string(fill, 'x') + "\x03" "AB" + frames;
    stream_seed("bound-" + std::to_string(fill) + "-bytewise", 0, held);
    stream_seed("bound-" + std::to_string(fill) + "-chunks", 40, held);
  }
  stream_seed("noise-past-bound", 7, std::string(2 * bound, 'n') + frames + frames);
  std::printf("fiscal_fuzz: %d seeds\n", folder.count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTDIR [DATADIR]\n", argv[0]);
    return 2;
  }
  const std::string data = argc == 3 ? argv[2] : POS_SHARED_DATA;
  auto streams = StreamCorpus::Generated();
  const auto captures = StreamCorpus::Captures(data + "/escpos");
  if (captures.empty()) std::fprintf(stderr, "fuzz_seeds: no captures in %s/escpos\n", data.c_str());
  streams.insert(streams.end(), captures.begin(), captures.end());
  try {
    WriteEngineSeeds(argv[1], streams);
    WriteFiscalSeeds(argv[1], streams);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
