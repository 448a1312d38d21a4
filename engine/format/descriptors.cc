/*
 * Turns a declaration into the byte image stored after the header, and picks out the parts of a
 * stored key head that OPEN compares. EncodeDescriptors appends fields, then keys, then pictures
 * to one vector through a Writer, whose Begin and End bracket each piece that is scrambled on its
 * own. DescriptorAreaSize works out the same total without encoding, so a layout change has to be
 * made in both.
 */
#include "engine/format/descriptors.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/endian.h"
#include "engine/format/owner_key.h"

namespace lenslog {
namespace {

constexpr size_t kNameWidth = 16;

class Writer {
 public:
  Writer(std::vector<uint8_t>& out, uint16_t key, bool scramble)
      : out_(out), key_(key), scramble_(scramble) {}

  // Starts a piece that is scrambled on its own when done.
  void Begin() { start_ = out_.size(); }
  void End() {
    if (scramble_) Scramble(out_.data() + start_, out_.size() - start_, key_);
  }
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) {
    out_.resize(out_.size() + 2);
    PutU16(out_.data() + out_.size() - 2, v);
  }
  void Text(std::string_view s, size_t width) {
    size_t at = out_.size();
    // Blanks fill the whole width before the text is copied over them. A longer text is cut to
    // width, which keeps the piece at its fixed size.
    out_.resize(at + width, ' ');
    std::memcpy(out_.data() + at, s.data(), std::min(s.size(), width));
  }

 private:
  std::vector<uint8_t>& out_;
  uint16_t key_;
  bool scramble_;
  // Kept as an index, not a pointer, because appending may move the vector's storage.
  size_t start_ = 0;
};

}  // namespace

size_t DescriptorAreaSize(const FileDecl& decl) {
  size_t size = kFieldDescriptorSize * decl.fields.size();
  for (const KeyDecl& k : decl.keys) size += kKeyHeadSize + kKeyComponentSize * k.components.size();
  // The 3 are the length word and the final 0 byte: "D1" takes 5 bytes.
  for (std::string_view p : decl.pictures) size += p.size() + 3;
  return size;
}

std::vector<uint8_t> EncodeDescriptors(const FileDecl& decl, uint16_t owner_key) {
  std::vector<uint8_t> out;
  out.reserve(DescriptorAreaSize(decl));
  Writer w(out, owner_key, (decl.attributes & kAttrOwner) != 0);
  for (const FieldDecl& f : decl.fields) {
    w.Begin();
    w.U8(f.type);
    w.Text(f.name, kNameWidth);
    w.U16(f.offset);
    w.U16(f.length);
    w.U8(f.digits);
    w.U8(f.places);
    w.U16(f.array);
    w.U16(f.picture);
    w.End();
  }
  for (const KeyDecl& k : decl.keys) {
    w.Begin();
    w.U8(uint8_t(k.components.size()));
    w.Text(k.name, kNameWidth);
    w.U8(k.flags);
    w.U8(k.length());
    w.End();
    for (const KeyComponentDecl& c : k.components) {
      w.Begin();
      w.U8(c.type);
      w.U16(c.field);
      w.U16(c.offset);
      w.U8(c.length);
      w.End();
    }
  }
  for (std::string_view p : decl.pictures) {
    // Written before Begin, so the length stays readable when the text is scrambled. "D1" stores
    // 3.
    w.U16(uint16_t(p.size() + 1));
    w.Begin();
    w.Text(p, p.size());
    w.U8(0);
    w.End();
  }
  return out;
}

KeyHead DecodeKeyHead(const uint8_t* head) { return {head[0], head[17], head[18]}; }

}  // namespace lenslog
