/*
 * Converts help windows between file bytes and HelpWindow values. ReadHelpIndex yields the
 * signature and the record offsets, and ReadHelpWindow needs both to fetch one record, whose
 * lengths DecodeHelpWindow checks before ParseRefs and DecodeStreams take it apart. Writing runs
 * the other way, from EncodeHelpWindow through EncodeHelpFile to WriteHelpFile. The records do not
 * hold the signature, so the caller must pass the one of their file; a value other than
 * kHelpPairCoded is handled as byte coding.
 */
#include "help/help_file.h"

#include <algorithm>
#include <cctype>

#include "base/endian.h"
#include "help/help_codec.h"
#include "screen/colour.h"

namespace lenslog {
namespace {

Status BadFormat() { return Status::Error(ErrorCode::kInvalidFormat); }
Status BadWindow() { return Status::Error(ErrorCode::kInvalidData); }

// Reads exactly n bytes at offset; a short read is `short_status`.
Result<std::vector<uint8_t>> ReadExactly(File& file, uint64_t offset, size_t n, Status short_status) {
  std::vector<uint8_t> bytes(n);
  auto got = file.Read(offset, bytes.data(), n);
  if (!got.ok()) return got.status();
  if (*got != n) return short_status;
  return bytes;
}

// From 2 up the count byte is one more than the number of records, because 1 is taken by the short
// form: 0 gives 0 bytes, 1 gives 10, 2 gives 14 and 3 gives 28.
size_t RefBytes(uint8_t count) {
  if (count == 0) return 0;
  if (count == 1) return kHelpShortRefSize;
  return (count - 1u) * kHelpRefSize;
}

std::string NameAt(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), kTopicSize); }

// Writes a name as given, cut or padded with blanks to 8 bytes.
void PutName(uint8_t* p, std::string_view name) {
  std::fill(p, p + kTopicSize, uint8_t(' '));
  std::copy_n(name.begin(), std::min(name.size(), kTopicSize), p);
}

// The last 10 bytes of a reference record: flags, letter, target.
HelpRef ParseRefTail(const uint8_t* p) {
  HelpRef ref;
  ref.flags = p[0];
  ref.letter = p[1];
  ref.target = NameAt(p + 2);
  return ref;
}

bool InsideWindow(const HelpRef& ref, const HelpWindow& w) {
  // The sum is computed as int, so a large column plus width cannot wrap. Column 78 with width 3
  // ends at 80 and just fits a window 80 wide.
  return ref.row >= 1 && ref.row <= w.height && ref.col >= 1 && ref.width >= 1 &&
         ref.col + ref.width - 1 <= w.width;
}

// Reads the references after the header into `w`; false when one lies
// outside the window.
bool ParseRefs(std::span<const uint8_t> bytes, uint8_t count, HelpWindow& w) {
  // The caller passes exactly RefBytes(count) bytes, so no length is checked here. A short record
  // leaves row, column and width at 0 and must skip InsideWindow, which would reject it.
  if (count == 1) {
    w.short_ref = true;
    w.refs.push_back(ParseRefTail(bytes.data()));
    return true;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    const uint8_t* p = bytes.data() + i * kHelpRefSize;
    HelpRef ref = ParseRefTail(p + 4);
    ref.row = p[0];
    ref.col = p[1];
    ref.width = p[2];
    ref.highlight = p[3];
    if (!InsideWindow(ref, w)) return false;
    w.refs.push_back(std::move(ref));
  }
  return true;
}

// Decodes both streams into the window's cells and flags.
bool DecodeStreams(std::span<const uint8_t> first, std::span<const uint8_t> second, uint16_t signature,
                   HelpWindow& w) {
  const size_t cells = size_t(w.height) * w.width;
  const bool pairs = signature == kHelpPairCoded;
  auto image = pairs ? DecodePairStream(first, 2 * cells) : DecodeByteStream(first, 2 * cells);
  if (!image) return false;
  if (second.empty()) {
    w.flags.assign(cells, 0);
  } else {
    auto flags = pairs ? DecodePairStream(second, cells) : DecodeByteStream(second, cells);
    if (!flags) return false;
    w.flags = std::move(*flags);
  }
  w.cells.resize(cells);
  for (size_t i = 0; i < cells; ++i) {
    // The two codings order the same bytes differently. In a window of 10 cells, cell 3 takes
    // bytes 6 and 7 of a pair-coded image, but bytes 3 and 13 of a byte-coded one.
    w.cells[i] = pairs ? Cell{(*image)[2 * i], (*image)[2 * i + 1]} : Cell{(*image)[i], (*image)[cells + i]};
  }
  return true;
}

std::vector<uint8_t> EncodeRefs(const HelpWindow& w) {
  std::vector<uint8_t> out;
  for (const HelpRef& ref : w.refs) {
    if (!w.short_ref) out.insert(out.end(), {ref.row, ref.col, ref.width, ref.highlight});
    out.insert(out.end(), {ref.flags, ref.letter});
    out.resize(out.size() + kTopicSize);
    PutName(out.data() + out.size() - kTopicSize, ref.target);
  }
  return out;
}

std::vector<uint8_t> EncodeImage(const HelpWindow& w, uint16_t signature) {
  std::vector<uint8_t> bytes;
  if (signature == kHelpPairCoded) {
    for (const Cell& c : w.cells) bytes.insert(bytes.end(), {c.ch, c.attr});
    return EncodePairStream(bytes);
  }
  for (const Cell& c : w.cells) bytes.push_back(c.ch);
  for (const Cell& c : w.cells) bytes.push_back(c.attr);
  return EncodeByteStream(bytes);
}

std::vector<uint8_t> EncodeFlags(const HelpWindow& w, uint16_t signature) {
  // All-zero flags become an empty stream, which DecodeStreams expands to zeros again.
  if (std::all_of(w.flags.begin(), w.flags.end(), [](uint8_t f) { return f == 0; })) return {};
  if (signature != kHelpPairCoded) return EncodeByteStream(w.flags);
  std::vector<uint8_t> padded = w.flags;
  // EncodePairStream takes whole units only; the decoder knows the cell count and drops the extra
  // byte.
  if (padded.size() % 2 != 0) padded.push_back(0);
  return EncodePairStream(padded);
}

}  // namespace

std::string TopicName(std::string_view name) {
  std::string out(kTopicSize, ' ');
  for (size_t i = 0; i < kTopicSize && i < name.size(); ++i) {
    out[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  }
  return out;
}

uint8_t ModifyColour(uint8_t attr, uint8_t flags) {
  // The exchange comes first so that it cannot disturb the bits set after it. Flags 0x0C turn 0x07
  // into 0x0F and then 0x8F.
  if (flags & kFlagExchange) attr = ReverseAttr(attr);
  if (flags & kFlagIntense) attr |= 0x08;
  if (flags & kFlagBlink) attr |= 0x80;
  return attr;
}

HelpIndexEntry* HelpIndex::Find(std::string_view name) {
  // The comparison is exact, so an unpadded or lower-case name finds nothing. The returned pointer
  // leads into entries and is void once that vector grows or is replaced.
  auto it = std::find_if(entries.begin(), entries.end(), [&](const HelpIndexEntry& e) { return e.name == name; });
  return it == entries.end() ? nullptr : &*it;
}

Result<HelpIndex> ReadHelpIndex(File& file) {
  auto size = file.Size();
  if (!size.ok()) return size.status();
  auto header = ReadExactly(file, 0, kHelpHeaderSize, BadFormat());
  if (!header.ok()) return header.status();
  HelpIndex index;
  index.signature = GetU16(header->data());
  const uint32_t at = GetU32(header->data() + 2);
  if (index.signature != kHelpPairCoded && index.signature != kHelpByteCoded) return BadFormat();
  // Has to precede the subtraction below, which would wrap for an index starting past the end.
  if (at < kHelpMinIndexOffset || at > *size) return BadFormat();
  const size_t count = size_t(*size - at) / kHelpIndexEntrySize;
  auto bytes = ReadExactly(file, at, count * kHelpIndexEntrySize, BadFormat());
  if (!bytes.ok()) return bytes.status();
  index.entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes->data() + i * kHelpIndexEntrySize;
    index.entries.push_back({NameAt(p), GetU32(p + kTopicSize), 1});
  }
  return index;
}

Result<HelpWindow> DecodeHelpWindow(std::span<const uint8_t> record, uint16_t signature) {
  if (record.size() < kHelpWindowHeaderSize) return BadWindow();
  const uint8_t* h = record.data();
  HelpWindow w;
  const size_t first_len = GetU16(h);
  const size_t second_len = GetU16(h + 2);
  w.reserved = GetU16(h + 4);
  w.height = h[6];
  w.width = h[7];
  w.fixed = (h[8] & 0x80) != 0;
  w.top = w.fixed ? h[8] & 0x7F : 0;  // a window placed by the field has no position
  w.left = w.fixed ? h[9] : 0;
  if (w.height < 1 || w.height > kRows || w.width < 1 || w.width > kCols) return BadWindow();
  const size_t ref_bytes = RefBytes(h[10]);
  // This one test covers all the parts cut out below, so first and subspan stay within the record.
  // Bytes beyond the sum are ignored.
  if (record.size() < kHelpWindowHeaderSize + ref_bytes + first_len + second_len) return BadWindow();
  auto rest = record.subspan(kHelpWindowHeaderSize);
  if (!ParseRefs(rest.first(ref_bytes), h[10], w)) return BadWindow();
  rest = rest.subspan(ref_bytes);
  if (!DecodeStreams(rest.first(first_len), rest.subspan(first_len, second_len), signature, w)) return BadWindow();
  return w;
}

Result<HelpWindow> ReadHelpWindow(File& file, uint16_t signature, uint32_t offset) {
  // The record's length is known only from its header, so that is read first; the second read
  // fetches the header again because DecodeHelpWindow starts from it.
  auto header = ReadExactly(file, offset, kHelpWindowHeaderSize, BadWindow());
  if (!header.ok()) return header.status();
  const uint8_t* h = header->data();
  const size_t total = kHelpWindowHeaderSize + RefBytes(h[10]) + GetU16(h) + GetU16(h + 2);
  auto record = ReadExactly(file, offset, total, BadWindow());
  if (!record.ok()) return record.status();
  return DecodeHelpWindow(*record, signature);
}

std::vector<uint8_t> EncodeHelpWindow(const HelpWindow& w, uint16_t signature) {
  const std::vector<uint8_t> refs = EncodeRefs(w);
  const std::vector<uint8_t> image = EncodeImage(w, signature);
  const std::vector<uint8_t> flags = EncodeFlags(w, signature);
  std::vector<uint8_t> out(kHelpWindowHeaderSize);
  // The lengths fit 16 bits for a window of up to 25 by 80: its worst pair-coded image is 2000
  // runs of 4 bytes, 8000 in all.
  PutU16(out.data(), uint16_t(image.size()));
  PutU16(out.data() + 2, uint16_t(flags.size()));
  PutU16(out.data() + 4, w.reserved);
  out[6] = w.height;
  out[7] = w.width;
  out[8] = w.fixed ? uint8_t(0x80 | (w.top & 0x7F)) : 0;
  out[9] = w.fixed ? w.left : 0;
  // The inverse of RefBytes: three positioned references give 4, and 254 give 255, the most a byte
  // can hold.
  out[10] = w.refs.empty() ? 0 : w.short_ref ? 1 : uint8_t(w.refs.size() + 1);
  for (const auto* part : {&refs, &image, &flags}) out.insert(out.end(), part->begin(), part->end());
  return out;
}

std::vector<uint8_t> EncodeHelpFile(uint16_t signature, const std::vector<NamedHelpWindow>& windows) {
  std::vector<uint8_t> out(kHelpHeaderSize);
  PutU16(out.data(), signature);
  std::vector<uint8_t> index;
  for (const NamedHelpWindow& nw : windows) {
    index.resize(index.size() + kHelpIndexEntrySize);
    uint8_t* entry = index.data() + index.size() - kHelpIndexEntrySize;
    PutName(entry, nw.name);
    // The record is appended after this, so the current size is its offset; the first one starts
    // at 6.
    PutU32(entry + kTopicSize, uint32_t(out.size()));
    const std::vector<uint8_t> record = EncodeHelpWindow(nw.window, signature);
    out.insert(out.end(), record.begin(), record.end());
  }
  // The index position is known only once the records are in, so bytes 2 to 5 are filled last.
  PutU32(out.data() + 2, uint32_t(out.size()));
  out.insert(out.end(), index.begin(), index.end());
  return out;
}

Status WriteHelpFile(FileSystem& fs, const std::string& path, uint16_t signature,
                     const std::vector<NamedHelpWindow>& windows) {
  const std::vector<uint8_t> bytes = EncodeHelpFile(signature, windows);
  const std::string temp = path + ".tmp";
  {
    // The enclosing block closes the file before the rename. Syncing inside it keeps path from
    // being switched to content that has not reached the disk.
    auto file = fs.Create(temp);
    if (!file.ok()) return file.status();
    if (Status s = (*file)->Write(0, bytes.data(), bytes.size()); !s.ok()) return s;
    if (Status s = (*file)->Sync(); !s.ok()) return s;
  }
  return fs.Rename(temp, path);
}

}  // namespace lenslog
