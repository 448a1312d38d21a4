/*
 * Measures the memory left by reading two /proc texts and two resource limits into a MemoryFacts,
 * from which AvailableBytes takes the smallest figure. Measuring is kept apart from the arithmetic
 * and the line parser, so both can run on made-up input. Nothing is cached: each call of
 * AvailableMemory measures anew unless a fixed figure is set.
 */
#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace lenslog {
namespace {

std::optional<uint64_t> g_fixed;

std::string ReadProcFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<uint64_t> SoftLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return uint64_t(limit.rlim_cur);
}

uint64_t FreePhysicalBytes() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

uint64_t Headroom(std::optional<uint64_t> limit, uint64_t used) {
  // No limit gives the largest number, which never wins the minimum in AvailableBytes.
  if (!limit) return UINT64_MAX;
  // The comparison keeps the unsigned subtraction from wrapping: a limit of 100 with 120 used
  // gives 0.
  return *limit > used ? *limit - used : 0;
}

MemoryFacts MeasureFacts() {
  const std::string meminfo = ReadProcFile("/proc/meminfo");
  const std::string status = ReadProcFile("/proc/self/status");
  MemoryFacts facts;
  facts.available = ProcKilobytes(meminfo, "MemAvailable").value_or(FreePhysicalBytes());
  facts.address_space_limit = SoftLimit(RLIMIT_AS);
  facts.address_space_used = ProcKilobytes(status, "VmSize").value_or(0);
  facts.data_limit = SoftLimit(RLIMIT_DATA);
  facts.data_used = ProcKilobytes(status, "VmData").value_or(0);
  return facts;
}

}  // namespace

uint64_t AvailableBytes(const MemoryFacts& facts) {
  return std::min({facts.available, Headroom(facts.address_space_limit, facts.address_space_used),
                   Headroom(facts.data_limit, facts.data_used)});
}

std::optional<uint64_t> ProcKilobytes(std::string_view text, std::string_view name) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The colon must follow the name at once, so "Mem" does not match a "MemAvailable:" line.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') continue;
    line.remove_prefix(name.size() + 1);
    // On a line of blanks the search returns npos; the minimum then empties the line, and the
    // number parse below fails.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    uint64_t kilobytes = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
    // The bound keeps the multiplication from overflowing. The unit after the number is not read:
    // "2048 kB" gives 2097152.
    if (error != std::errc() || rest == line.data() || kilobytes > UINT64_MAX / 1024) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

uint64_t AvailableMemory() { return g_fixed ? *g_fixed : AvailableBytes(MeasureFacts()); }

void SetAvailableMemory(std::optional<uint64_t> bytes) { g_fixed = bytes; }

}  // namespace lenslog
