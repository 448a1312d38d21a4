// The single-record statements over a data file and its record buffer:
// GET by number, by key value and by position in a key, ADD, PUT, DELETE,
// POINTER, RECORDS and CLEAR.
//
// Every statement but POINTER, RECORDS and CLEAR clears the last error first
// and returns the last error it leaves (0 on success):
//   35 "RECORD NOT FOUND"       GET: no such record, deleted, value or position absent
//   40 "CREATES DUPLICATE KEY"  ADD, PUT: a key without duplicates would get a second value
//   33 "RECORD NOT AVAILABLE"   PUT, DELETE: no current record, deleted, held, file closed
// GET, ADD and RECORDS open a closed file and halt when that fails; a short
// record, a failed read or write, a key entry that cannot be removed and a
// key index outside the declaration (47) halt. ADD, PUT and DELETE commit
// every file they wrote before returning. A halt in the middle leaves the
// data file consistent up to its last write (record and header go before the
// keys); rebuilding the keys repairs the rest.
//
// Keys are named by their 0-based index in the file's declaration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/format/datafile.h"
#include "engine/ops/open.h"

namespace lenslog {

// GET(file, n): reads record n into the record and memo buffers.
ErrorCode Get(DataFile& file, uint32_t n);
// GET(file, key): the first record (lowest record number) whose key value
// equals the value built from the record buffer.
ErrorCode GetByKey(DataFile& file, size_t key);
// GET(key, n): the record of the n-th entry in the key's order.
ErrorCode GetByPosition(DataFile& file, size_t key, uint32_t n);

// Adds the record and memo buffers as a new record: a deleted record when the
// file reuses them (attribute 0x20), else a new slot.
ErrorCode Add(DataFile& file);
// Rewrites the current record; only keys whose value changed are touched,
// and the header only then.
ErrorCode Put(DataFile& file);
// Deletes the current record; the buffers keep their contents.
ErrorCode Delete(DataFile& file);

// The current record number, 0 when there is none or the file is closed.
uint32_t Pointer(const DataFile& file);
// The 1-based position of the current record in the key's order, 0 if absent.
uint32_t KeyPointer(DataFile& file, size_t key);
// Slots less deleted records; opens a closed file (halting when that fails).
uint32_t Records(DataFile& file);

// Fills the record buffer and the memo buffer: v < 0 the lowest values
// (text 0x00, numbers their minimum), v == 0 blanks and zeros, v > 0 the
// highest (text 0xFF, numbers their maximum).
void Clear(DataFile& file, int v = 0);

}  // namespace lenslog
