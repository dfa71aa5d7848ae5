#pragma once

// Small records shared by the scene body and the object records, and the checks every reader
// of a count or length makes before it allocates or copies anything.

#include <cstdint>
#include <vector>

namespace vm {

class TStream;
class TStringList;

// Strings one scene may hold in all its string lists together.
inline constexpr int64_t MaxSceneStrings = 1000000;

// The string list record: int32 count, then that many ShortStrings.
void WriteStringList(const TStringList& list, TStream& stream);
// Appends the lines to list (which the caller has emptied). A negative count, one larger
// than the bytes left could hold, or one above stringsLeft (which the reader of one scene
// shares among its lists, and which the count is taken from) raises EReadError before
// anything is read.
void ReadStringList(TStringList& list, TStream& stream, int64_t& stringsLeft);
// A list read on its own: at most MaxSceneStrings.
void ReadStringList(TStringList& list, TStream& stream);
// Steps over a list record that nobody keeps, with the same checks.
void SkipStringList(TStream& stream, int64_t& stringsLeft);

// Raises EReadError when count is negative or count records of at least minRecordSize bytes
// cannot fit in what is left of the stream.
void CheckRecordCount(TStream& stream, int64_t count, int64_t minRecordSize);

// int32 length n, then n bytes (picture and sound fields of the records).
void WriteSizedBytes(TStream& stream, const std::vector<uint8_t>& bytes);
// Reads such a field; the length is checked against the bytes left first (EReadError).
std::vector<uint8_t> ReadSizedBytes(TStream& stream);
// Reads the length, checks it, and steps over the bytes; returns the length.
int32_t SkipSizedBytes(TStream& stream);

} // namespace vm
