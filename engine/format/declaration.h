// A file declaration: everything the program declares about one data file
// (its name, labels, attribute byte, fields, keys, pictures and record
// buffers). The engine builds the data file header and descriptor area from
// it on CREATE and compares it with them on OPEN. Declarations are constant
// tables compiled into the program; the application's own are in
// app/declarations.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lenslog {

// Field type codes stored in the descriptors.
inline constexpr uint8_t kTypeText = 3;
inline constexpr uint8_t kTypePictureText = 4;  // text held in a picture's format
inline constexpr uint8_t kTypeDecimal = 8;      // packed decimal
// Number kinds that keys can encode; the application's files use none.
inline constexpr uint8_t kTypeLong = 1;   // 32-bit signed
inline constexpr uint8_t kTypeReal = 2;   // 8-byte IEEE double
inline constexpr uint8_t kTypeByte = 5;   // unsigned byte
inline constexpr uint8_t kTypeShort = 6;  // 16-bit signed

// File attribute bits.
inline constexpr uint8_t kAttrTransaction = 0x01;
inline constexpr uint8_t kAttrOwner = 0x02;
inline constexpr uint8_t kAttrEncrypt = 0x04;
inline constexpr uint8_t kAttrMemo = 0x08;
inline constexpr uint8_t kAttrRefused = 0x10;
inline constexpr uint8_t kAttrReclaim = 0x20;
inline constexpr uint8_t kAttrCarried = 0x40;
inline constexpr uint8_t kAttrCreate = 0x80;

// Key flag bits.
inline constexpr uint8_t kKeyDuplicates = 0x10;
inline constexpr uint8_t kKeyUpperCase = 0x20;
inline constexpr uint8_t kKeyKeepEmpty = 0x40;

struct FieldDecl {
  uint8_t type;
  std::string_view name;  // "ITM:DEPT"; stored blank-padded to 16
  uint16_t offset;        // in the record data
  uint16_t length;        // bytes
  uint8_t digits = 0;
  uint8_t places = 0;
  uint16_t array = 0;    // 0: not an array
  uint16_t picture = 0;  // 1-based index into the picture list, 0: none
};

struct KeyComponentDecl {
  uint8_t type;
  uint16_t field;  // counted from 1
  uint16_t offset;
  uint8_t length;
};

struct KeyDecl {
  std::string_view name;  // "ITM:BY_DEPT"; stored blank-padded to 16
  uint8_t flags;
  std::span<const KeyComponentDecl> components;

  constexpr uint8_t length() const {
    unsigned sum = 0;
    for (const auto& c : components) sum += c.length;
    return uint8_t(sum);
  }
};

struct FileDecl {
  std::string_view dos_name;      // "LENSLG.DAT"
  std::string_view prefix;        // "ITM"; stored blank-padded to 3
  std::string_view record_label;  // "RECORD"; stored blank-padded to 12
  std::string_view memo_label;    // "NOTES"; stored blank-padded to 12
  std::string_view extra = "   ";  // the three characters at header offset 64
  uint8_t attributes;
  uint16_t record_length;  // record data length (the buffer's size)
  uint16_t memo_length;    // 0 without memo
  std::span<const FieldDecl> fields;
  std::span<const KeyDecl> keys;
  std::span<const std::string_view> pictures;  // without the leading "@": "D1"
  // The record buffer and memo buffer the engine reads into and writes from.
  uint8_t* record;
  uint8_t* memo;  // nullptr without memo
  // The owner identifier, read when the file is created or opened; nullptr
  // for a file without one.
  std::string_view (*owner_id)() = nullptr;
};

}  // namespace lenslog
