#include "tools/lenslog_db/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/declarations.h"
#include "base/errors.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/build.h"
#include "engine/ops/bulk_add.h"
#include "engine/ops/integrity.h"
#include "engine/ops/pack.h"
#include "engine/ops/records.h"
#include "engine/ops/recovery.h"
#include "engine/ops/sequence.h"
#include "picture/calendar.h"
#include "platform/halt.h"
#include "platform/lock_holder.h"
#include "tools/lenslog_db/csv.h"
#include "tools/lenslog_db/field_values.h"
#include "tools/lenslog_db/import_input.h"
#include "tools/lenslog_db/import_rows.h"
#include "tools/lenslog_db/read_only_files.h"
#include "tools/lenslog_db/record_output.h"
#include "tools/lenslog_db/report_command.h"
#include "tools/lenslog_db/selection.h"
#include "tools/lenslog_db/text_table.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

// A key file missing or damaged: built again from the records, as at start.
bool KeysToRebuild(ErrorCode code) { return code == ErrorCode::kKeyFileMustBeRebuilt || code == ErrorCode::kInvalidKeyFile; }

EquipmentBuffers Buffers() { return {reinterpret_cast<uint8_t*>(&ITM), reinterpret_cast<uint8_t*>(ITM_NOTES)}; }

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

// Sets the fields of the record buffers; "" or the first problem.
std::string Apply(const std::vector<Assignment>& assignments) {
  for (const Assignment& a : assignments) {
    const EquipmentField* field = FindEquipmentField(a.field);
    if (field == nullptr) return "unknown field " + a.field + " (lenslog-db --help lists them)";
    if (std::string problem = SetField(*field, a.value, Buffers()); !problem.empty()) return problem;
  }
  return "";
}

bool Writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

uintmax_t FileSize(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Who holds the files, in words: "Lenslog (process 12)".
std::string Holder(const std::string& path) {
  std::optional<LockHolder> holder = FindLockHolder(path);
  if (!holder) return "another program";
  const std::string process = "process " + std::to_string(holder->pid);
  if (holder->program == "lenslog") return "Lenslog (" + process + "); close it first";
  if (holder->program == "lenslog-db") return "another lenslog-db (" + process + "); try again when it has finished";
  if (holder->program.empty()) return "another program (" + process + ")";
  return "another program (" + holder->program + ", " + process + ")";
}

// One run of a command: the equipment file and where the output goes.
class Session {
 public:
  Session(const CommandLine& line, StreamWriter& out, std::ostream& err) : line_(line), out_(out), err_(err) {}
  ~Session() { file_.Close(); }  // ITM_FILE would stay open to the end of the program
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int Run() {
    if (line_.command == Command::kHelp || line_.command == Command::kVersion) {
      out_ << (line_.command == Command::kHelp ? HelpText() : VersionText());
      return Output();
    }
    if (int status = FindDirectory(); status != kExitOk) return status;
    int status = Dispatch();
    return status == kExitOk ? Output() : status;
  }

 private:
  using Action = int (Session::*)();

  int Dispatch() {
    switch (line_.command) {
      case Command::kHelp:
      case Command::kVersion: break;
      case Command::kInfo: return Reading(&Session::Info);
      case Command::kList:
      case Command::kFind:
        if (std::string problem = Selection::Make(line_, selection_); !problem.empty()) {
          return Fail(kExitBadInput, problem);
        }
        return Reading(&Session::List);
      case Command::kGet: return Reading(&Session::GetOne);
      case Command::kExport: return Reading(&Session::Export);
      case Command::kAdd: return Writing(&Session::AddOne);
      case Command::kPut: return Writing(&Session::PutOne);
      case Command::kDelete: return Writing(&Session::DeleteOne);
      case Command::kImport: return Import();
      case Command::kSample: return Sample();
      case Command::kBuild: return Rebuild();
      case Command::kPack: return PackFiles();
      case Command::kCheck: return Check();
      case Command::kReport: return Reading(&Session::Report);
    }
    return kExitBadInput;
  }

  int Fail(int status, const std::string& message) {
    err_ << "lenslog-db: " << message << "\n";
    return status;
  }

  // The status of the output once it is all written.
  int Output() {
    int error = out_.Finish();
    if (error == 0) return kExitOk;
    if (out_.pipe_closed()) return kExitPipeClosed;
    return Fail(kExitOutput, "cannot write the output: " + ErrnoText(error));
  }

  // Data paths are full paths: the directory is made absolute first. sample
  // and import make a missing directory; every other command needs it.
  int FindDirectory() {
    std::error_code ec;
    auto directory = std::filesystem::absolute(line_.directory, ec).lexically_normal().string();
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    SetDataDirectory(directory);
    RememberStartupDirectory(directory);  // a halt's report goes beside the files
    if (std::filesystem::is_directory(directory, ec)) return kExitOk;
    if (std::filesystem::exists(directory, ec)) return Fail(kExitUnusable, line_.directory + " is not a directory");
    if (line_.command != Command::kSample && line_.command != Command::kImport) {
      return Fail(kExitUnusable, "no such directory " + line_.directory);
    }
    return kExitOk;
  }

  int MakeDirectory() {
    std::error_code ec;
    if (std::filesystem::is_directory(line_.directory, ec)) return kExitOk;
    std::filesystem::create_directories(line_.directory, ec);
    if (ec) return Fail(kExitUnusable, "cannot make the directory " + line_.directory + ": " + ec.message());
    return kExitOk;
  }

  std::string DataPath() const {
    auto path = DataFilePath(kEquipmentDecl.dos_name);
    return path.ok() ? *path : std::string(kEquipmentDecl.dos_name);
  }

  // The refusal of files that could not be opened, in words.
  int Refused(ErrorCode code, bool writing) {
    const std::string path = DataPath();
    if (code == ErrorCode::kFileNotFound) return Fail(kExitUnusable, "no equipment file " + path);
    if (code == ErrorCode::kFileOpenedReadOnly && writing && !Writable(path)) {
      return Fail(kExitUnusable, path + " is write-protected: " + CommandName() + " changes the files");
    }
    if (code == ErrorCode::kAccessDenied || code == ErrorCode::kFileOpenedReadOnly) {
      if (::access(path.c_str(), R_OK) != 0) return Fail(kExitUnusable, path + " cannot be read: permission denied");
      return Fail(kExitUnusable, "the equipment files in " + line_.directory + " are in use by " + Holder(path));
    }
    const char* hint = KeysToRebuild(code) ? "; lenslog-db build rebuilds the key files"
                                                     : "; lenslog-db check tells more";
    return Fail(kExitUnusable, path + " cannot be used: " + ErrorTextAndNumber(code) + hint);
  }

  std::string CommandName() const {
    switch (line_.command) {
      case Command::kAdd: return "add";
      case Command::kPut: return "put";
      case Command::kDelete: return "delete";
      case Command::kImport: return "import";
      case Command::kBuild: return "build";
      case Command::kPack: return "pack";
      default: return "the command";
    }
  }

  // Opens the files for writing, exclusively (creating them when missing and
  // `create`), and repairs them as Lenslog's start does: an interrupted
  // change is put right by the open, and missing key files are built.
  std::optional<int> OpenForWriting(bool create) {
    const std::string path = DataPath();
    const std::optional<DataHeader> stored = StoredHeader(path);
    const uintmax_t size_before = FileSize(path);
    ErrorCode code = Open(file_);
    if (stored && BulkAddPending(*stored) && file_.is_open()) {
      const uintmax_t records = (size_before - std::min(size_before, FileSize(path))) / stored->record_length;
      err_ << "lenslog-db: removed the " << records << " records of an interrupted import or sample from " << path
           << "\n";
    }
    if (code == ErrorCode::kFileNotFound && create) code = Create(file_);
    if (KeysToRebuild(code)) {
      err_ << "lenslog-db: rebuilding key files for " << DataPath() << "\n";
      code = Build(file_);
    }
    if (code == ErrorCode::kNone) return std::nullopt;
    return Refused(code, true);
  }

  // Readers share the files. When they need the repair of a writer (an
  // interrupted change, a missing key file) and may write, they make it
  // first; else they are refused.
  std::optional<int> OpenForReading() {
    ErrorCode code;
    {
      ReadOnlyScope read_only;
      code = Open(file_);
    }
    const std::optional<DataHeader> stored = StoredHeader(DataPath());
    if (code == ErrorCode::kFileOpenedReadOnly && !(stored && ChangePending(*stored)) && !ChangesLeft()) {
      return std::nullopt;
    }
    if (code != ErrorCode::kFileOpenedReadOnly && !KeysToRebuild(code)) return Refused(code, false);
    file_.Close();
    const std::string path = DataPath();
    if (!Writable(path) || !Writable(DirName(path))) {
      return Fail(kExitUnusable, path + " needs a repair (lenslog-db check tells why) and cannot be written here");
    }
    return OpenForWriting(false);
  }

  // Whether a writer that was stopped left changes in its log (the reader
  // holds the data file, so no writer is alive); a log that cannot be read
  // is left to a writer's open too.
  bool ChangesLeft() {
    auto waiting = ChangesWaiting(Files(), DataPath(), kEquipmentDecl.keys.size(), HasMemo(kEquipmentDecl));
    return !waiting.ok() || waiting->to_write();
  }

  // The header as it is on the disk (the open's copy has no marker), when it
  // can be read whole.
  static std::optional<DataHeader> StoredHeader(const std::string& path) {
    auto file = Files().Open(path, OpenMode::kReadOnly);
    if (!file.ok()) return std::nullopt;
    std::array<uint8_t, kHeaderSize> raw{};
    auto got = (*file)->Read(0, raw.data(), raw.size());
    DataHeader header;
    if (!got.ok() || *got != kHeaderSize || !DataHeader::Decode(raw, OwnerKeyOf(kEquipmentDecl), header)) {
      return std::nullopt;
    }
    return header;
  }

  int Reading(Action action) {
    if (std::optional<int> refused = OpenForReading()) return *refused;
    return (this->*action)();
  }

  int Writing(Action action) {
    if (std::optional<int> refused = OpenForWriting(true)) return *refused;
    return (this->*action)();
  }

  OutputForm Form() const {
    return line_.json ? OutputForm::kJson : line_.csv ? OutputForm::kCsv : OutputForm::kText;
  }

  // The selected records in the order asked for, written as they are read;
  // stops early when the output fails. A selection that leaves out every
  // record ends with kExitNoMatch, as grep does.
  int Rows(const std::vector<const EquipmentField*>& fields) {
    RecordWriter writer(out_, Form(), fields, file_.header().slots);
    writer.Header();
    const uint64_t written = selection_.ForEach(file_, [&](uint32_t record) {
      writer.Record(record, Buffers());
      return !out_.failed();
    });
    if (written != 0 || !selection_.filters()) return kExitOk;
    int status = Output();
    return status == kExitOk ? kExitNoMatch : status;
  }

  int List() { return Rows(ListFields()); }
  int Report() { return PrintReport(line_, out_, err_); }
  int Export() { return Rows(AllFields()); }

  int GetRecord() {
    if (Get(file_, line_.record) == ErrorCode::kRecordNotFound) {
      return Fail(kExitBadInput, "there is no record " + std::to_string(line_.record));
    }
    return kExitOk;
  }

  int GetOne() {
    if (int status = GetRecord(); status != kExitOk) return status;
    std::vector<const EquipmentField*> fields = AllFields();
    if (Form() != OutputForm::kText) {
      RecordWriter writer(out_, Form(), fields, line_.record);
      writer.Header();
      writer.Record(line_.record, Buffers());
      return kExitOk;
    }
    std::vector<std::vector<std::string>> rows = {{"RECORD", std::to_string(line_.record)}};
    for (const EquipmentField* field : fields) rows.push_back({std::string(field->name), GetField(*field, Buffers())});
    out_ << AlignedTable(rows);
    return kExitOk;
  }

  int AddOne() {
    Clear(file_);
    if (std::string problem = Apply(line_.assignments); !problem.empty()) return Fail(kExitBadInput, problem);
    Add(file_);
    out_ << "added record " << std::to_string(Pointer(file_)) << "\n";
    return kExitOk;
  }

  int PutOne() {
    if (int status = GetRecord(); status != kExitOk) return status;
    if (std::string problem = Apply(line_.assignments); !problem.empty()) return Fail(kExitBadInput, problem);
    Put(file_);
    out_ << "changed record " << std::to_string(line_.record) << "\n";
    return kExitOk;
  }

  int DeleteOne() {
    if (int status = GetRecord(); status != kExitOk) return status;
    Delete(file_);
    out_ << "deleted record " << std::to_string(line_.record) << "\n";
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

  // Checks every row in a first pass over the input, then adds them all as
  // one operation in a second pass.
  int Import() {
    std::string problem;
    std::unique_ptr<ImportInput> input = ImportInput::Open(line_.import_file, problem);
    if (!input) return Fail(kExitBadInput, problem);
    uint64_t rows = 0;
    if (int status = CheckImport(*input, rows); status != kExitOk) return status;
    if (int status = MakeDirectory(); status != kExitOk) return status;
    if (std::optional<int> refused = OpenForWriting(true)) return *refused;
    if (problem = input->Rewind(); !problem.empty()) return Fail(kExitBadInput, problem);
    CsvReader reader(input->fd(), line_.delimiter);
    ImportRows source(reader);
    source.ReadHeader();
    // The second reading must be the first again: a file changed in between
    // stops the import with nothing added.
    uint64_t read = 0;
    auto next = [&] {
      const bool more = source.Next(Buffers());
      if (!more && source.problem().empty() && read == rows) return NextStep::kDone;
      if (more && source.row_problem().empty() && ++read <= rows) return NextStep::kRecord;
      Fail(kExitBadInput, input->name() + " changed while it was imported; nothing was imported");
      return NextStep::kStop;
    };
    uint32_t added = 0;
    if (int status = AddAll(next, "imported", rows, added); status != kExitOk) return status;
    out_ << "imported " << std::to_string(added) << " records\n";
    return kExitOk;
  }

  // The first pass: every bad row is named; one is enough for nothing to be
  // imported.
  int CheckImport(ImportInput& input, uint64_t& rows) {
    CsvReader reader(input.fd(), line_.delimiter);
    if (std::string problem = input.SpoolFrom(reader); !problem.empty()) return Fail(kExitBadInput, problem);
    ImportRows source(reader);
    if (std::string problem = source.ReadHeader(); !problem.empty()) {
      return Fail(kExitBadInput, input.name() + ": " + problem + "; nothing was imported");
    }
    uint64_t bad = 0;
    while (source.Next(Buffers())) {
      ++rows;
      if (source.row_problem().empty()) continue;
      ++bad;
      Fail(kExitBadInput, input.name() + ": line " + std::to_string(source.row_line()) + ": " + source.row_problem());
    }
    if (!source.problem().empty()) {
      return Fail(kExitBadInput, input.name() + ": " + source.problem() + "; nothing was imported");
    }
    if (std::string problem = input.EndSpool(); !problem.empty()) return Fail(kExitBadInput, problem);
    if (bad > 0) {
      return Fail(kExitBadInput, std::to_string(bad) + (bad == 1 ? " bad row" : " bad rows") + "; nothing was imported");
    }
    return kExitOk;
  }

  // Adds the records the source fills the buffers with as one operation,
  // all or none.
  int AddAll(const NextRecord& next, const char* verb, uint64_t expected, uint32_t& added) {
    const uint32_t hint = expected < UINT32_MAX ? uint32_t(expected) : 0;
    BulkAddOutcome outcome = BulkAdd(file_, next, hint);
    if (outcome.stopped) return kExitBadInput;
    if (!outcome.failure.ok()) {
      const int err = outcome.failure.os_errno();
      return Fail(kExitUnusable, "cannot write " + outcome.failed_path + ": " +
                                     (err != 0 ? ErrnoText(err) : ErrorTextAndNumber(outcome.failure.code())) +
                                     "; nothing was " + verb);
    }
    added = outcome.added;
    return kExitOk;
  }

  // Fills files without records (new ones, or those an interrupted sample
  // left after their repair).
  int Sample() {
    if (int status = MakeDirectory(); status != kExitOk) return status;
    if (std::optional<int> refused = OpenForWriting(true)) return *refused;
    if (file_.header().slots != 0) {
      return Fail(kExitBadInput, line_.directory + " already holds equipment records; sample fills an empty one");
    }
    SampleEquipment sample(line_.seed);
    uint32_t made = 0;
    auto next = [&] {
      if (made == line_.count) return NextStep::kDone;
      ++made;
      sample.Next(ITM, ITM_NOTES);
      return NextStep::kRecord;
    };
    uint32_t added = 0;
    if (int status = AddAll(next, "added", line_.count, added); status != kExitOk) return status;
    out_ << "added " << std::to_string(added) << " sample records\n";
    return kExitOk;
  }

  int Rebuild() {
    if (std::optional<int> refused = Unavailable(OpenMode::kReadWrite)) return *refused;
    ErrorCode code = Build(file_);
    out_ << "rebuilt " << std::to_string(file_.key_count()) << " key files" << (code != ErrorCode::kNone ? ": " + ErrorTextAndNumber(code) : "")
         << "\n";
    return kExitOk;
  }

  int PackFiles() {
    if (std::optional<int> refused = Unavailable(OpenMode::kReadWrite)) return *refused;
    ErrorCode code = Pack(file_);
    out_ << "packed: " << std::to_string(file_.records()) << " records" << (code != ErrorCode::kNone ? ": " + ErrorTextAndNumber(code) : "")
         << "\n";
    return kExitOk;
  }

  // BUILD, PACK and the check open the file themselves (the key files may
  // be missing): refuses first a missing file and one another program holds.
  std::optional<int> Unavailable(OpenMode mode) {
    std::string path = DataPath();
    if (!Files().Exists(path)) return Fail(kExitUnusable, "no equipment file " + path);
    auto probe = Files().Open(path, mode);
    if (probe.ok()) return std::nullopt;
    if (mode == OpenMode::kReadWrite && !Writable(path)) return Refused(ErrorCode::kFileOpenedReadOnly, true);
    return Refused(probe.status().code(), mode == OpenMode::kReadWrite);
  }

  // Reads through a view that cannot write, so that not a byte changes.
  int Check() {
    ReadOnlyScope read_only;
    if (std::optional<int> refused = Unavailable(OpenMode::kReadOnly)) return *refused;
    std::vector<IntegrityProblem> problems = CheckIntegrity(file_);
    for (const IntegrityProblem& p : problems) out_ << p.file << ": " << p.text << "\n";
    // Work files are not damage: they are listed, and change no exit code.
    for (const IntegrityProblem& w : FindWorkFiles(Files(), kEquipmentDecl)) out_ << w.file << ": " << w.text << "\n";
    if (problems.empty()) {
      out_ << "no problems found\n";
      return kExitOk;
    }
    int status = Output();
    return status == kExitOk ? kExitProblems : status;
  }

  const CommandLine& line_;
  StreamWriter& out_;
  std::ostream& err_;
  DataFile own_file_{kEquipmentDecl, Files(), CurrentClock()};
  // report walks the program's equipment file, as the report procedures do.
  DataFile& file_ = line_.command == Command::kReport ? ITM_FILE : own_file_;
  Selection selection_;  // list and find; every record in file order for export
};

}  // namespace

int RunCommand(const CommandLine& line, StreamWriter& out, std::ostream& err) {
  return Session(line, out, err).Run();
}

}  // namespace lenslog
