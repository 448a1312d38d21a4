// The sequence statements: walking a data file in file order or in the order
// of one of its keys, forwards and backwards, from an edge or from a value.
//
// SET chooses the order and the starting point and opens a closed file
// (halting when that fails). NEXT and PREVIOUS read the following or
// preceding record into the record and memo buffers; past either end they
// return 33 ("RECORD NOT AVAILABLE"), leave the buffers and the position as
// they were and set EOF (BOF). SKIP moves without reading. EOF and BOF are
// true for a closed file and for a file without records.
//
// ADD, PUT and DELETE on the key of the walk keep it right: the walk finds its
// entry again when the leaf under it changed, and a deleted entry's
// follower is the next record read.
//
// Keys are named by their 0-based index in the declaration; a key outside it
// halts with 47.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/format/datafile.h"
#include "engine/ops/open.h"

namespace lenslog {

// SET(file): file order, from the edge.
ErrorCode Set(DataFile& file);
// SET(file, n): file order, standing on record n.
ErrorCode SetAt(DataFile& file, uint32_t n);
// SET(file, key): file order, standing on the record found through the key
// with the value of the record buffer.
ErrorCode SetThroughKey(DataFile& file, size_t key);
// SET(key): key order, from the edge.
ErrorCode SetKey(DataFile& file, size_t key);
// SET(key, key): key order, on the first entry not below the value of the
// record buffer.
ErrorCode SetKeyValue(DataFile& file, size_t key);
// SET(key, key, n): key order, on the first entry not below (value, n).
// When that entry is in the leaf the walk on this key stands on, or in the
// leaf before or after it, it is found there: a browse page's step reads no
// more of the key than the leaves it passes.
ErrorCode SetKeyValue(DataFile& file, size_t key, uint32_t n);
// SET(key, n): key order, on the n-th entry.
ErrorCode SetKeyPosition(DataFile& file, size_t key, uint32_t n);

ErrorCode Next(DataFile& file);
ErrorCode Previous(DataFile& file);

// The record number a NEXT (forward) or PREVIOUS in file order reads first,
// before it passes over deleted records; outside 1 .. slots it reads none.
// REQUIRES: file order.
int64_t FileOrderStart(const DataFile& file, bool forward);

// Moves n records forward (n > 0) or backward (n < 0) without reading.
void Skip(DataFile& file, int32_t n);

bool Eof(const DataFile& file);
bool Bof(const DataFile& file);

}  // namespace lenslog
