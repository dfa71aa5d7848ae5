#pragma once

// Writing RIFF AVI files under the AVI file library:
//
//   RIFF "AVI " ( LIST "hdrl" ( "avih" LIST "strl" ( "strh" "strf" )... )
//                 extra data chunks ("DISP" ...)
//                 LIST "movi" ( "00dc" ... "01wb" ... )
//                 "idx1" )
//
// Samples go straight into a new file beside the target, after room left for the headers as
// they stand at the first sample; closing writes the headers into that room (moving the movie
// list should they have grown since), appends the index and renames the file into place. A
// failed or dropped write removes the new file, so the file it was to replace stays.

#include "platform/AviFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

class TAviWriter {
public:
  explicit TAviWriter(std::string path);
  ~TAviWriter();
  TAviWriter(const TAviWriter&) = delete;
  TAviWriter& operator=(const TAviWriter&) = delete;

  int32_t AddStream(const TAVIStreamInfo& info, int& index);
  int32_t SetFormat(int stream, const uint8_t* format, std::size_t size);
  // start: absolute sample position (-1 = append); a gap before it is filled with empty
  // chunks (dropped frames). samples is the count for streams of varying sample size; with a
  // fixed sample size the count follows from the bytes.
  int32_t Write(int stream, int32_t start, int32_t samples, const uint8_t* data, std::size_t size,
                uint32_t flags, int32_t* samplesWritten);
  int32_t WriteData(FOURCC id, const uint8_t* data, std::size_t size);
  bool Ok() const { return !Failed; }
  TAVIStreamInfo& Info(int stream) { return Streams.at(static_cast<std::size_t>(stream)).Info; }
  // Samples written so far (the stream's length).
  uint32_t Written(int stream) const { return Streams.at(static_cast<std::size_t>(stream)).Written; }
  const std::vector<uint8_t>& Format(int stream) const
  {
    return Streams.at(static_cast<std::size_t>(stream)).Format;
  }
  int StreamCount() const { return static_cast<int>(Streams.size()); }
  // Writes the file out; AVIERR_OK or AVIERR_FILEWRITE (nothing is left at the path then).
  int32_t Finish();

private:
  struct TEntry {
    FOURCC Id;
    uint32_t Flags;
    uint64_t Offset; // of the chunk header, from the first movie chunk
    uint32_t Size;
  };
  struct TStream {
    TAVIStreamInfo Info;
    std::vector<uint8_t> Format;
    uint32_t Written = 0; // samples written after Info.Start
    uint32_t Chunks = 0;
    uint32_t MaxChunk = 0;
  };
  bool Spool(FOURCC id, const uint8_t* data, std::size_t size, uint32_t flags);
  FOURCC ChunkId(int stream) const;
  std::vector<uint8_t> BuildHeader() const;
  // Bytes before the movie list's chunks: "RIFF" head, headers, "LIST" "movi" head.
  uint64_t MovieStartFor(const std::vector<uint8_t>& header) const
  {
    return 12 + header.size() + 12;
  }
  bool PutAt(uint64_t at, const uint8_t* data, std::size_t size);
  bool MoveMovie(uint64_t to);
  void Drop();

  std::string Path; // where the finished file goes
  std::string Temp; // the new file beside it, until it is renamed into place
  int Fd = -1;
  uint64_t MovieStart = 0; // file offset of the first movie chunk; 0 until the first sample
  uint64_t MovieSize = 0;
  bool Failed = false;
  std::vector<TStream> Streams;
  std::vector<TEntry> Index;
  std::vector<std::pair<FOURCC, std::vector<uint8_t>>> Extra;
};

} // namespace vm
