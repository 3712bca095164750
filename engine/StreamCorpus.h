// StreamCorpus makes the register byte streams that the engine's tests,
// benchmarks and fuzz seeds run on: generated streams of every kind a feed
// must survive, and the real printer captures of the shared data folder,
// read in place.
#ifndef POSBRIDGE_ENGINE_STREAMCORPUS_H_
#define POSBRIDGE_ENGINE_STREAMCORPUS_H_

#include <cstddef>
#include <string>
#include <vector>

class StreamCorpus {
 public:
  struct Stream {
    std::string name;
    std::string bytes;
  };

  // Generated streams: plain and Cyrillic (866) text, CR/LF mixes, printer
  // escape sequences, NUL and BEL, STX/ETX frames, over-long lines, random
  // bytes, and streams in the formats of the models that output nothing on
  // printer text (switched and armed lines, an event log, scrambled
  // records, ETX-ended records, bracketed lines, running totals), each
  // with many records. Deterministic.
  static std::vector<Stream> Generated();

  // One fiscal-register request frame (STX to the checksum after ETX) of
  // each command kind that the generated frames use.
  static std::vector<std::string> FiscalFrames();

  // Every *.bin file of `folder` (the shared escpos captures); empty when the
  // folder is missing.
  static std::vector<Stream> Captures(const std::string& folder);

  // A synthetic register capture of exactly `size` bytes: receipt lines of
  // Cyrillic 866 text and amounts, CR LF ends, escape sequences and control
  // bytes, as registers print them. Deterministic.
  static std::string SyntheticCapture(size_t size);

  // `bytes` repeated (and cut) to exactly `size` bytes.
  static std::string RepeatTo(const std::string& bytes, size_t size);
};

#endif  // POSBRIDGE_ENGINE_STREAMCORPUS_H_
