#include "platform/halt.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/end_reason.h"
#include "base/errors.h"
#include "platform/files.h"
#include "platform/open_files.h"

namespace lenslog {
namespace {

std::string g_startup_dir;
HaltWindow g_window = nullptr;
HaltExitForTesting g_exit_hook = nullptr;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// The DOS extended error of the last DOS error: what the errno behind it says
// when known (a lock conflict is a sharing violation), else the DOS error.
uint16_t ExtendedError() {
  return OsErrno() != 0 ? DosExtendedErrorFromErrno(OsErrno()) : DosError();
}

std::string DosErrorLine(ErrorCode code) {
  uint16_t dos = DosError();
  if (dos == Number(ErrorCode::kAccessDenied) && ExtendedError() == kDosSharingViolation) {
    return Format("DOS ERROR :%d %s", kDosSharingViolation,
                  std::string(ErrorTextFor(ErrorCode::kSharingViolation)).c_str());
  }
  if (dos == Number(code)) return "DOS ERROR :0 ";
  const auto as_code = static_cast<ErrorCode>(dos);
  const bool dos_range = as_code == ErrorCode::kNone || IsDosError(as_code);
  std::string_view text = ErrorTextFor(dos_range ? as_code : ErrorCode::kUnknownDosError);
  return Format("DOS ERROR :%d %s", dos, std::string(text).c_str());
}

std::string StartupDirectory() {
  if (g_startup_dir.empty()) {
    char buf[4096];
    g_startup_dir = ::getcwd(buf, sizeof buf) != nullptr ? buf : ".";
  }
  return g_startup_dir;
}

constexpr uint64_t kDumpFileCap = 256 * 1024;
constexpr std::string_view kReportEnd = "-------------------\r\n";

// The reports of text from the oldest one that leaves room for `room` more
// bytes within the cap: whole reports, each ending with the closing rule.
std::string NewestReports(const std::string& text, uint64_t room) {
  size_t from = 0;
  while (from < text.size() && text.size() - from > room) {
    size_t end = text.find(kReportEnd, from);
    from = end == std::string::npos ? text.size() : end + kReportEnd.size();
  }
  return text.substr(from);
}

// Rewrites the dump file with its newest reports and the new one, within
// the cap, as a new file put in the old one's place.
void CutDumpFile(File& old, const std::string& path, const std::string& report) {
  auto size = old.Size();
  if (!size.ok()) return;
  std::string text(size_t(*size), '\0');
  auto got = old.Read(0, text.data(), text.size());
  if (!got.ok()) return;
  text.resize(*got);
  const uint64_t room = kDumpFileCap > report.size() ? kDumpFileCap - report.size() : 0;
  text = NewestReports(text, room) + report;
  auto cut = Replacement::Start(Files(), path, path);
  if (!cut.ok() || !(*cut)->file().Write(0, text.data(), text.size()).ok()) return;
  (void)(*cut)->Install();
}

// Appends the report to the dump file, never through a link; past the cap
// the oldest reports go. Failures are ignored: the halt goes on regardless.
void AppendToDumpFile(const std::vector<std::string>& lines) {
  const std::string path = StartupDirectory() + "/" + std::string(kDumpFileName);
  auto file = Files().OpenAppend(path);
  if (!file.ok()) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  auto size = (*file)->Size();
  if (!size.ok()) return;
  if (*size + text.size() > kDumpFileCap) {
    CutDumpFile(**file, path, text);
    return;
  }
  (void)(*file)->Write(*size, text.data(), text.size());
}

void ShowReport(const std::vector<std::string>& lines) {
  if (g_window != nullptr) {
    g_window(lines);
    return;
  }
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

// The machine line. Linux names its machine itself; on x86 the processor is
// reported as a 386-compatible with a built-in coprocessor, which every x86
// processor Linux runs on is.
std::string ComputerLine() {
  struct utsname u;
  if (::uname(&u) != 0) return "COMPUTER  :unknown";
  std::string machine = u.machine;
  bool x86 = machine == "x86_64" || (machine.size() == 4 && machine[0] == 'i' &&
                                     machine.substr(2) == "86");
  if (x86) return Format("COMPUTER  :%s 80%u %s", u.machine, 386u, "8087");
  return Format("COMPUTER  :%s", u.machine);
}

std::string OperatingSystemLine() {
  struct utsname u;
  unsigned major = 0, minor = 0;
  if (::uname(&u) == 0) std::sscanf(u.release, "%u.%u", &major, &minor);
  return Format("OPER. SYS.:%u.%u", major, minor);
}

// Memory figures in kilobytes, first what is free, then the total: CONV MEM
// the machine's memory, RAM VM the program's own resident peak (twice, it has
// no other figure), DISK VM the swap space, ALL memory and swap together.
std::vector<std::string> MemoryLines() {
  struct sysinfo si = {};
  (void)::sysinfo(&si);
  auto kb = [&](unsigned long v) { return (unsigned long long)v * si.mem_unit / 1024; };
  struct rusage ru = {};
  (void)::getrusage(RUSAGE_SELF, &ru);
  unsigned long long rss = (unsigned long long)ru.ru_maxrss;
  return {
      Format("CONV MEM  :%7llu %7llu", kb(si.freeram), kb(si.totalram)),
      Format("RAM VM    :%7llu %7llu", rss, rss),
      Format("DISK VM   :%7llu %7llu", kb(si.freeswap), kb(si.totalswap)),
      Format("ALL       :%7llu %7llu", kb(si.freeram) + kb(si.freeswap),
             kb(si.totalram) + kb(si.totalswap)),
  };
}

}  // namespace

std::vector<std::string> HaltReportLines(std::string_view operation, ErrorCode code,
                                         const DateTime& now) {
  std::string_view text = "** INTERNAL ERROR **";
  if (InErrorTable(code)) {
    text = ErrorTextFor(code);
  } else {
    code = ErrorCode::kInternalError;
  }
  int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
  std::string stamp = Format("%2u/%02u/%02u %2d:%02d %s", unsigned(now.month), unsigned(now.day),
                             unsigned(now.year % 100), hour12, now.minute,
                             now.hour < 12 ? "am" : "pm");
  return {
      "VESTRAL " + std::string(kRuntimeVersion) + " " + stamp,
      std::string(operation),
      Format("ERROR CODE:%d %s", Number(code), std::string(text).c_str()),
      DosErrorLine(code),
  };
}

std::vector<std::string> SystemReportLines() {
  std::vector<std::string> lines = {ComputerLine(), OperatingSystemLine()};
  for (std::string& line : MemoryLines()) lines.push_back(std::move(line));
  const auto& files = OpenFilesList();
  if (!files.empty()) lines.push_back("OPEN FILES:");
  int number = 0;
  for (const OpenFileEntry& f : files) {
    lines.push_back(Format("%3d| %02X %4.4s %c%c%c %-.78s", ++number, unsigned(f.handle),
                           std::string(FileKindText(f.kind)).c_str(), f.sharing, f.locked,
                           f.read_only, f.path.c_str()));
  }
  lines.push_back("-------------------");
  return lines;
}

void Halt(std::string_view operation, ErrorCode code) {
  // A halt from inside the halt (its window failing) ends the program at once.
  static bool halting = false;
  if (halting && g_exit_hook == nullptr) std::exit(kHaltExitCode);
  halting = true;
  std::vector<std::string> report = HaltReportLines(operation, code, CurrentClock().Now());
  ShowReport(report);
  std::vector<std::string> dump = report;
  for (std::string& line : SystemReportLines()) dump.push_back(std::move(line));
  AppendToDumpFile(dump);
  SetEndReason(ErrorCode::kRunTimeHalt);
  if (g_exit_hook != nullptr) {
    halting = false;  // the test goes on after its hook
    g_exit_hook(code);
  }
  std::exit(kHaltExitCode);
}

void HaltOnIoError(std::string_view path, const Status& failure) {
  SetDosError(Number(failure.code()), failure.os_errno());
  uint16_t extended = ExtendedError();
  if (extended == kDosSharingViolation && LastError() == ErrorCode::kNone) {
    SetError(ErrorCode::kSharingViolation);
  }
  if (LastError() == ErrorCode::kNone) SetError(failure.code());
  Halt(std::string(path) + " :" + std::to_string(extended), LastError());
}

void HaltOn(const Status& failure, std::string_view operation) {
  if (failure.on_io()) HaltOnIoError(failure.where(), failure);
  Halt(failure.halts() ? std::string_view(failure.where()) : operation, failure.code());
}

void RememberStartupDirectory(std::string dir) { g_startup_dir = std::move(dir); }
void SetHaltWindow(HaltWindow window) { g_window = window; }
void SetHaltExitForTesting(HaltExitForTesting hook) { g_exit_hook = hook; }

}  // namespace lenslog
