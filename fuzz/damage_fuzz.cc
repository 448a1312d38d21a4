// Damage to every file of a sample directory (bits flipped, files cut short
// or lengthened), then lenslog-db's check, its listing in every order and a
// pack over it, on real files in a scratch directory: no crash, no hang,
// check changes no byte of the files (a halt it meets appends its report to
// VESTRAL.DMP), a listing that ends well leaves out no live record
// (whatever the key files say) and a pack that ends well keeps every live
// record. The engine's halts (a damaged file) throw out of the commands
// here, where the program would end.
//
// The directory also holds, when the first damage is to it, the change log
// of a writer stopped after a PUT and a DELETE that reached no other file:
// the log is written again by whichever command opens for writing first,
// and a damaged record stops that at the record before it.
//
// The input is a list of damages, 4 bytes each:
//   byte 0   the file: LENSLG.DAT, .K01, .K02, .K03, .MEM, .JNL (modulo 6)
//   byte 1   low 2 bits the kind, the rest its argument a:
//              0 flip bit a % 8 of the byte at the position
//              1 cut the file at the position
//              2 add (position % 1024) bytes of value a at the end
//              3 set the byte at the position to a
//   byte 2-3 the position, little-endian, modulo the file's size
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "base/endian.h"
#include "base/errors.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/format/key_value.h"
#include "engine/ops/open.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "platform/files.h"
#include "platform/halt.h"
#include "platform/stream_writer.h"
#include "tools/lenslog_db/command_line.h"
#include "tools/lenslog_db/commands.h"

namespace lenslog {
namespace {

struct Halted {
  ErrorCode code;
};
void ThrowHalt(ErrorCode code) { throw Halted{code}; }
void QuietWindow(const std::vector<std::string>&) {}

const char* const kNames[] = {"LENSLG.DAT", "LENSLG.K01", "LENSLG.K02", "LENSLG.K03", "LENSLG.MEM", "LENSLG.JNL"};
constexpr size_t kLogIndex = 5;
using FileSet = std::map<std::string, std::vector<uint8_t>>;

std::string g_dir;     // the scratch directory the commands run in
int g_output = -1;     // a memory file standard output goes to
FileSet g_sample;      // the sound files

std::vector<uint8_t> ReadFile(const std::string& path) {
  auto f = PosixFileSystem().Open(path, OpenMode::kReadOnly);
  if (!f.ok()) return {};
  std::vector<uint8_t> bytes(size_t(*(*f)->Size()));
  (void)(*f)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

FileSet ReadDirectory() {
  FileSet files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(g_dir, ec)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

void WriteDirectory(const FileSet& files) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(g_dir, ec)) std::filesystem::remove(entry.path(), ec);
  for (const auto& [name, bytes] : files) {
    auto f = PosixFileSystem().Create(g_dir + "/" + name);
    if (f.ok()) (void)(*f)->Write(0, bytes.data(), bytes.size());
  }
}

// Runs lenslog-db with the arguments on the scratch directory; its standard
// output in `out`. A halt is exit status 255, as in the program.
int Run(std::vector<std::string_view> args, std::string* out = nullptr) {
  std::vector<std::string_view> all = {"-C", g_dir};
  all.insert(all.end(), args.begin(), args.end());
  CommandLine line;
  if (!ParseCommandLine(all, line).empty()) std::abort();
  (void)::ftruncate(g_output, 0);
  (void)::lseek(g_output, 0, SEEK_SET);
  int status;
  {
    StreamWriter writer(g_output);
    std::ostringstream err;
    try {
      status = RunCommand(line, writer, err);
    } catch (const Halted&) {
      status = 255;
    }
    writer.Finish();
  }
  if (out != nullptr) {
    out->assign(size_t(::lseek(g_output, 0, SEEK_END)), '\0');
    if (::pread(g_output, out->data(), out->size(), 0) < 0) out->clear();
  }
  return status;
}

// The live records as the file-order walk finds them, and for each key the
// ones whose value it keeps; false when the walk halts.
struct Truth {
  std::set<uint32_t> live;
  std::vector<std::set<uint32_t>> kept;
};
bool ReadTruth(Truth& truth) {
  try {
    DataFile itm(kEquipmentDecl, Files(), CurrentClock());
    const ErrorCode code = OpenWithoutKeys(itm);
    if (code != ErrorCode::kNone && code != ErrorCode::kFileOpenedReadOnly) return false;
    truth.kept.assign(itm.decl().keys.size(), {});
    (void)Set(itm);
    while (Next(itm) == ErrorCode::kNone) {
      truth.live.insert(Pointer(itm));
      for (size_t k = 0; k < itm.decl().keys.size(); ++k) {
        const KeyDecl& key = itm.decl().keys[k];
        std::vector<uint8_t> value = BuildKeyValue(key, itm.record());
        if ((key.flags & kKeyKeepEmpty) != 0 || !KeyValueEmpty(key, value.data())) truth.kept[k].insert(Pointer(itm));
      }
    }
    return LastError() == ErrorCode::kRecordNotAvailable;  // the walk ended at the end, not on a failure
  } catch (const Halted&) {
    return false;
  }
}

// The record numbers of a --json listing, one object a line.
std::multiset<uint32_t> Listed(const std::string& json) {
  std::multiset<uint32_t> records;
  std::istringstream lines(json);
  constexpr std::string_view kStart = "{\"record\":";
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, kStart.size(), kStart) == 0) records.insert(uint32_t(std::stoul(line.substr(kStart.size()))));
  }
  return records;
}

void Damage(FileSet& files, const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size; i += 4) {
    std::vector<uint8_t>& bytes = files[kNames[data[i] % std::size(kNames)]];
    const uint8_t kind = data[i + 1] & 3, arg = data[i + 1] >> 2;
    const uint16_t position = GetU16(data + i + 2);
    if (kind == 2) {
      bytes.insert(bytes.end(), position % 1024, arg);
      continue;
    }
    if (bytes.empty()) continue;
    const size_t at = position % bytes.size();
    if (kind == 0) bytes[at] ^= uint8_t(1u << (arg % 8));
    if (kind == 1) bytes.resize(at);
    if (kind == 3) bytes[at] = arg;
  }
}

void Exercise(const uint8_t* data, size_t size) {
  FileSet files = g_sample;
  if (size < 4 || data[0] % std::size(kNames) != kLogIndex) files.erase(kNames[kLogIndex]);
  Damage(files, data, size);
  WriteDirectory(files);

  // Check changes none of the files; a halt it meets appends its report.
  FileSet before = ReadDirectory();
  (void)Run({"check"});
  FileSet after_check = ReadDirectory();
  after_check.erase("VESTRAL.DMP");
  before.erase("VESTRAL.DMP");
  if (after_check != before) std::abort();

  const char* const orders[] = {"dept", "make", "vendor"};
  for (size_t k = 0; k < std::size(orders); ++k) {
    std::string out;
    if (Run({"--json", "list", "--by", orders[k]}, &out) != 0) continue;
    Truth truth;
    if (!ReadTruth(truth)) continue;
    const std::multiset<uint32_t> listed = Listed(out);
    for (uint32_t r : truth.kept[k]) {
      if (listed.count(r) != 1) std::abort();  // a live record left out, or listed twice
    }
  }

  Truth packed_from;
  const bool known = ReadTruth(packed_from);
  if (Run({"pack"}) != 0 || !known) return;
  Truth after;
  if (!ReadTruth(after) || after.live.size() != packed_from.live.size()) std::abort();  // pack lost a record
}

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace lenslog;
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  std::string tmpl = (base / "lenslog-damage-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  g_dir = tmpl;
  g_output = ::memfd_create("lenslog-damage-output", 0);
  if (g_output < 0) std::abort();
  SetHaltWindow(&QuietWindow);
  SetHaltExitForTesting(&ThrowHalt);
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(g_dir, e);
  });
  // The sample: 30 records with notes, three of them deleted.
  if (Run({"sample", "30"}) != 0) std::abort();
  for (const char* n : {"4", "11", "27"}) {
    if (Run({"delete", n}) != 0) std::abort();
  }
  for (const char* name : kNames) {
    if (std::filesystem::exists(g_dir + "/" + name)) g_sample[name] = ReadFile(g_dir + "/" + name);
  }
  // The log of a PUT and a DELETE, taken while its writer holds it (past
  // the lock, which only the program's own opens ask for); the files stay
  // as they were before.
  SetDataDirectory(g_dir);
  {
    DataFile itm(kEquipmentDecl, Files(), CurrentClock());
    if (Open(itm) != ErrorCode::kNone || Get(itm, 5) != ErrorCode::kNone) std::abort();
    std::memcpy(ITM.DEPT, "LOGGED", 6);
    if (Put(itm) != ErrorCode::kNone || Get(itm, 6) != ErrorCode::kNone || Delete(itm) != ErrorCode::kNone) std::abort();
    std::ifstream log(g_dir + "/" + kNames[kLogIndex], std::ios::binary);
    g_sample[kNames[kLogIndex]].assign(std::istreambuf_iterator<char>(log), {});
    itm.Close();
  }
  SetDataDirectory("");
  if (g_sample[kNames[kLogIndex]].empty()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lenslog::Exercise(data, size);
  return 0;
}
