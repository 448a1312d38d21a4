// The memory still available to the program.
//
// On Linux it is the smallest of three figures:
//   - MemAvailable of /proc/meminfo: what the kernel can hand out without
//     swapping, counting the page cache it can drop;
//   - the soft RLIMIT_AS less the address space already mapped (VmSize of
//     /proc/self/status), when the limit is set;
//   - the soft RLIMIT_DATA less the data already taken (VmData), when set.
// Without /proc/meminfo the free physical pages (sysconf) stand in for the
// first figure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lenslog {

// What the figure is made of, in bytes; a limit of nullopt is unlimited.
struct MemoryFacts {
  uint64_t available = 0;
  std::optional<uint64_t> address_space_limit;
  uint64_t address_space_used = 0;
  std::optional<uint64_t> data_limit;
  uint64_t data_used = 0;
};

// The smallest of the three figures; a limit already passed gives 0.
uint64_t AvailableBytes(const MemoryFacts& facts);

// The value in bytes of a "Name:   1234 kB" line of a /proc status text;
// nullopt when the text has no such line.
std::optional<uint64_t> ProcKilobytes(std::string_view text, std::string_view name);

// The figure of this process now, or the one a test fixed.
uint64_t AvailableMemory();
// Fixes the figure for tests; nullopt goes back to measuring.
void SetAvailableMemory(std::optional<uint64_t> bytes);

}  // namespace lenslog
