#include "tools/lenslog_db/commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/declarations.h"
#include "engine/build.h"
#include "engine/datafile.h"
#include "engine/file_names.h"
#include "engine/integrity.h"
#include "engine/pack.h"
#include "engine/records.h"
#include "picture/calendar.h"
#include "runtime/errors.h"
#include "tools/lenslog_db/csv.h"
#include "tools/lenslog_db/field_values.h"
#include "tools/lenslog_db/text_table.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kRecordNotFound = 35;
constexpr uint16_t kKeyFileMustBeRebuilt = 46;
constexpr uint16_t kOpenedReadOnly = 67;

EquipmentBuffers Buffers() { return {reinterpret_cast<uint8_t*>(&ITM), reinterpret_cast<uint8_t*>(ITM_NOTES)}; }

std::string Code(uint16_t code) { return std::string(ErrorTextFor(code)) + " (" + std::to_string(code) + ")"; }

// A record's fields in the outside form, the record number first.
std::vector<std::string> RecordRow(uint32_t record, std::span<const EquipmentField* const> fields) {
  std::vector<std::string> row = {std::to_string(record)};
  for (const EquipmentField* field : fields) row.push_back(GetField(*field, Buffers()));
  return row;
}

std::vector<const EquipmentField*> AllFields() {
  std::vector<const EquipmentField*> fields;
  for (const EquipmentField& f : EquipmentFields()) fields.push_back(&f);
  return fields;
}

std::vector<const EquipmentField*> ListFields() {
  std::vector<const EquipmentField*> fields;
  for (const char* name : {"DEPT", "MAKE", "MODEL", "SN", "COST", "VENDER"}) fields.push_back(FindEquipmentField(name));
  return fields;
}

std::vector<std::string> HeaderRow(std::span<const EquipmentField* const> fields) {
  std::vector<std::string> row = {"RECORD"};
  for (const EquipmentField* field : fields) row.emplace_back(field->name);
  return row;
}

// Sets the fields of the record buffers; "" or the first problem.
std::string Apply(const std::vector<Assignment>& assignments) {
  for (const Assignment& a : assignments) {
    const EquipmentField* field = FindEquipmentField(a.field);
    if (field == nullptr) return "unknown field " + a.field + " (lenslog-db --help lists them)";
    if (std::string problem = SetField(*field, a.value, Buffers()); !problem.empty()) return problem;
  }
  return "";
}

// One run of a command: the equipment file and where the output goes.
class Session {
 public:
  Session(const CommandLine& line, std::ostream& out, std::ostream& err) : line_(line), out_(out), err_(err) {}

  int Run() {
    // Data paths are full paths: the directory is made absolute first.
    std::error_code ec;
    auto directory = std::filesystem::absolute(line_.directory, ec).lexically_normal().string();
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    SetDataDirectory(directory);
    switch (line_.command) {
      case Command::kHelp:
        out_ << HelpText();
        return kExitOk;
      case Command::kInfo: return WithFiles(false, &Session::Info);
      case Command::kList: return WithFiles(false, &Session::List);
      case Command::kGet: return WithFiles(false, &Session::GetOne);
      case Command::kAdd: return WithFiles(true, &Session::AddOne);
      case Command::kPut: return WithFiles(true, &Session::PutOne);
      case Command::kDelete: return WithFiles(true, &Session::DeleteOne);
      case Command::kExport: return WithFiles(false, &Session::Export);
      case Command::kImport: return Import();
      case Command::kSample: return Sample();
      case Command::kBuild: return Rebuild();
      case Command::kPack: return PackFiles();
      case Command::kCheck: return Check();
    }
    return kExitBadInput;
  }

 private:
  using Action = int (Session::*)();

  int Fail(int status, const std::string& message) {
    err_ << "lenslog-db: " << message << "\n";
    return status;
  }

  std::string DataPath() const {
    auto path = DataFilePath(kEquipmentDecl.dos_name);
    return path.ok() ? *path : std::string(kEquipmentDecl.dos_name);
  }

  // Opens the equipment file (creating it when writing and it is missing)
  // and runs the action; refuses while another program has the files.
  int WithFiles(bool writing, Action action) {
    if (std::optional<int> refused = OpenFiles(writing)) return *refused;
    return (this->*action)();
  }

  std::optional<int> OpenFiles(bool writing) {
    uint16_t code = Open(file_);
    if (code == kFileNotFound && writing) code = Create(file_);
    if (code == 0 || (code == kOpenedReadOnly && !writing)) return std::nullopt;
    if (code == kFileNotFound) return Fail(kExitUnusable, "no equipment file " + DataPath());
    if (code == kAccessDenied) {
      return Fail(kExitUnusable, "the equipment files in " + line_.directory +
                                     " are in use by another program (" + Code(code) + "); close Lenslog first");
    }
    const char* hint = code == kKeyFileMustBeRebuilt ? "; lenslog-db build rebuilds the key files"
                                                     : "; lenslog-db check tells more";
    return Fail(kExitUnusable, DataPath() + " cannot be used: " + Code(code) + hint);
  }

  // Rows of the record number and the fields: CSV, or a table with the
  // numbers aligned to the right.
  int Print(const std::vector<std::vector<std::string>>& rows, std::span<const EquipmentField* const> fields) {
    if (line_.csv) {
      for (const auto& row : rows) out_ << CsvRecord(row);
      return kExitOk;
    }
    std::vector<bool> right = {true};
    for (const EquipmentField* field : fields) right.push_back(field->kind == FieldKind::kCost);
    out_ << AlignedTable(rows, right);
    return kExitOk;
  }

  // The record numbers in the order asked for.
  std::vector<uint32_t> RecordsInOrder() {
    std::vector<uint32_t> numbers;
    if (line_.order == ListOrder::kFile) {
      for (uint32_t n = 1; n <= file_.header().slots; ++n) numbers.push_back(n);
      return numbers;
    }
    size_t key = line_.order == ListOrder::kDept ? BY_DEPT : line_.order == ListOrder::kMake ? BY_MAKE : BY_VENDER;
    KeyFile& index = file_.key(key);
    auto at = index.First();
    for (bool more = at.ok() && at->has_value(); more;) {
      numbers.push_back((*at)->record(index.entry_size()));
      auto next = index.Next(**at);
      more = next.ok() && *next;
    }
    return numbers;
  }

  int Rows(std::vector<const EquipmentField*> fields) {
    std::vector<std::vector<std::string>> rows = {HeaderRow(fields)};
    for (uint32_t n : RecordsInOrder()) {
      if (Get(file_, n) == 0) rows.push_back(RecordRow(n, fields));
    }
    return Print(rows, fields);
  }

  int List() { return Rows(ListFields()); }
  int Export() { return Rows(AllFields()); }

  int GetRecord() {
    if (Get(file_, line_.record) == kRecordNotFound) {
      return Fail(kExitBadInput, "there is no record " + std::to_string(line_.record));
    }
    return kExitOk;
  }

  int GetOne() {
    if (int status = GetRecord(); status != kExitOk) return status;
    std::vector<const EquipmentField*> fields = AllFields();
    if (line_.csv) return Print({HeaderRow(fields), RecordRow(line_.record, fields)}, fields);
    std::vector<std::vector<std::string>> rows = {{"RECORD", std::to_string(line_.record)}};
    for (const EquipmentField* field : fields) rows.push_back({std::string(field->name), GetField(*field, Buffers())});
    out_ << AlignedTable(rows);
    return kExitOk;
  }

  int AddOne() {
    Clear(file_);
    if (std::string problem = Apply(line_.assignments); !problem.empty()) return Fail(kExitBadInput, problem);
    Add(file_);
    out_ << "added record " << Pointer(file_) << "\n";
    return kExitOk;
  }

  int PutOne() {
    if (int status = GetRecord(); status != kExitOk) return status;
    if (std::string problem = Apply(line_.assignments); !problem.empty()) return Fail(kExitBadInput, problem);
    Put(file_);
    out_ << "changed record " << line_.record << "\n";
    return kExitOk;
  }

  int DeleteOne() {
    if (int status = GetRecord(); status != kExitOk) return status;
    Delete(file_);
    out_ << "deleted record " << line_.record << "\n";
    return kExitOk;
  }

  int Info() {
    const DataHeader& h = file_.header();
    std::vector<std::vector<std::string>> rows = {
        {"data file", DataPath()},
        {"records", std::to_string(file_.records())},
        {"record slots", std::to_string(h.slots)},
        {"deleted records", std::to_string(h.deleted)},
        {"last change", LastChange(h)},
    };
    for (size_t i = 0; i < file_.key_count(); ++i) {
      KeyFile& key = file_.key(i);
      rows.push_back({key.path(), std::to_string(key.header().entries) + " entries"});
    }
    if (MemoFile* memo = file_.memo()) {
      auto blocks = memo->BlockCount();
      auto free = memo->Chain(memo->free_head());
      rows.push_back({memo->path(), std::to_string(blocks.ok() ? *blocks : 0) + " blocks, " +
                                        (free.ok() ? std::to_string(free->size()) : "?") + " free"});
    }
    out_ << AlignedTable(rows);
    return kExitOk;
  }

  static std::string LastChange(const DataHeader& h) {
    auto date = DateOfDayNumber(int32_t(h.date));
    auto time = TimeOfTimeValue(int32_t(h.time));
    if (!date || !time) return "unknown";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date->year, date->month, date->day,
                  time->hour, time->minute, time->second);
    return text;
  }

  // Reads and checks every row of the import file into staged records.
  int Import() {
    std::vector<std::pair<ItmRecord, std::array<char, kItmNotesLength>>> staged;
    if (int status = Stage(staged); status != kExitOk) return status;
    if (std::optional<int> refused = OpenFiles(true)) return *refused;
    for (const auto& [record, notes] : staged) {
      ITM = record;
      std::copy(notes.begin(), notes.end(), ITM_NOTES);
      Add(file_);
    }
    out_ << "imported " << staged.size() << " records\n";
    return kExitOk;
  }

  int Stage(std::vector<std::pair<ItmRecord, std::array<char, kItmNotesLength>>>& staged) {
    const std::string& name = line_.import_file;
    auto file = PosixFileSystem().Open(name, OpenMode::kReadOnly);
    if (!file.ok()) return Fail(kExitBadInput, name + " cannot be read: " + Code(file.status().code()));
    std::string text(size_t(*(*file)->Size()), '\0');
    if (!(*file)->Read(0, text.data(), text.size()).ok()) return Fail(kExitBadInput, name + " cannot be read");
    CsvRows rows;
    if (std::string problem = ParseCsv(text, rows); !problem.empty()) return Fail(kExitBadInput, name + ": " + problem);
    if (rows.empty()) return Fail(kExitBadInput, name + ": no header row");
    std::vector<const EquipmentField*> columns;
    std::map<std::string_view, int> seen;
    for (const std::string& title : rows[0]) {
      const EquipmentField* field = title == "RECORD" ? nullptr : FindEquipmentField(title);
      if (title != "RECORD" && field == nullptr) return Fail(kExitBadInput, name + ": unknown column " + title);
      if (++seen[title] > 1) return Fail(kExitBadInput, name + ": column " + title + " appears twice");
      columns.push_back(field);
    }
    bool bad = false;
    for (size_t r = 1; r < rows.size(); ++r) {
      std::string row = name + ": row " + std::to_string(r + 1) + ": ";
      if (rows[r].size() != columns.size()) {
        Fail(kExitBadInput, row + std::to_string(rows[r].size()) + " fields, the header has " +
                                std::to_string(columns.size()));
        bad = true;
        continue;
      }
      ClearEquipment(Buffers());
      for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c] == nullptr) continue;
        if (std::string problem = SetField(*columns[c], rows[r][c], Buffers()); !problem.empty()) {
          Fail(kExitBadInput, row + problem);
          bad = true;
          break;
        }
      }
      staged.emplace_back(ITM, std::array<char, kItmNotesLength>{});
      std::copy(ITM_NOTES, ITM_NOTES + kItmNotesLength, staged.back().second.begin());
    }
    if (bad) return Fail(kExitBadInput, "nothing was imported");
    return kExitOk;
  }

  int Sample() {
    if (Files().Exists(DataPath())) {
      return Fail(kExitBadInput, line_.directory + " already holds equipment files; sample fills an empty one");
    }
    if (std::optional<int> refused = OpenFiles(true)) return *refused;
    SampleEquipment sample(line_.seed);
    for (uint32_t i = 0; i < line_.count; ++i) {
      sample.Next(ITM, ITM_NOTES);
      Add(file_);
    }
    out_ << "added " << line_.count << " sample records\n";
    return kExitOk;
  }

  int Rebuild() {
    if (std::optional<int> refused = Unavailable(OpenMode::kReadWrite)) return *refused;
    uint16_t code = Build(file_);
    out_ << "rebuilt " << file_.key_count() << " key files" << (code != 0 ? ": " + Code(code) : "") << "\n";
    return kExitOk;
  }

  int PackFiles() {
    if (std::optional<int> refused = Unavailable(OpenMode::kReadWrite)) return *refused;
    uint16_t code = Pack(file_);
    out_ << "packed: " << file_.records() << " records" << (code != 0 ? ": " + Code(code) : "") << "\n";
    return kExitOk;
  }

  // BUILD, PACK and the check open the file themselves (the key files may
  // be missing): refuses first a missing file and one another program holds.
  std::optional<int> Unavailable(OpenMode mode) {
    std::string path = DataPath();
    if (!Files().Exists(path)) return Fail(kExitUnusable, "no equipment file " + path);
    auto probe = Files().Open(path, mode);
    if (!probe.ok()) return Fail(kExitUnusable, path + " cannot be used: " + Code(probe.status().code()));
    return std::nullopt;
  }

  int Check() {
    if (std::optional<int> refused = Unavailable(OpenMode::kReadOnly)) return *refused;
    std::vector<IntegrityProblem> problems = CheckIntegrity(file_);
    for (const IntegrityProblem& p : problems) out_ << p.file << ": " << p.text << "\n";
    if (problems.empty()) {
      out_ << "no problems found\n";
      return kExitOk;
    }
    return kExitProblems;
  }

  const CommandLine& line_;
  std::ostream& out_;
  std::ostream& err_;
  DataFile file_{kEquipmentDecl};
};

}  // namespace

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  return Session(line, out, err).Run();
}

}  // namespace lenslog
