// helpc SOURCE OUTPUT: compiles a help source into a help file.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tools/helpc/help_source.h"

namespace {

// Sizes the string from the file's length, fills it with one read from offset 0, then cuts it to
// the count Read returned, so a short read leaves no zero bytes at the end for the compiler to
// take as text. The first call that fails ends it with that call's status.
lenslog::Result<std::string> ReadAll(const std::string& path) {
  auto file = lenslog::PosixFileSystem().Open(path, lenslog::OpenMode::kReadOnly);
  if (!file.ok()) return file.status();
  auto size = (*file)->Size();
  if (!size.ok()) return size.status();
  std::string text(size_t(*size), '\0');
  auto got = (*file)->Read(0, text.data(), text.size());
  if (!got.ok()) return got.status();
  text.resize(*got);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: helpc SOURCE OUTPUT\n");
    return 2;
  }
  auto text = ReadAll(argv[1]);
  if (!text.ok()) {
    std::fprintf(stderr, "helpc: cannot read %s (DOS error %u)\n", argv[1], lenslog::Number(text.status().code()));
    return 1;
  }
  // The error already starts with its line number, so the report reads SOURCE:4: { without }. The
  // output is not touched until the source has compiled.
  const lenslog::HelpCompileResult compiled = lenslog::CompileHelpSource(*text);
  if (!compiled.ok) {
    std::fprintf(stderr, "%s:%s\n", argv[1], compiled.error.c_str());
    return 1;
  }
  const lenslog::Status written = lenslog::WriteHelpFile(lenslog::PosixFileSystem(), argv[2],
                                                         compiled.source.signature, compiled.source.windows);
  if (!written.ok()) {
    std::fprintf(stderr, "helpc: cannot write %s (DOS error %u)\n", argv[2], lenslog::Number(written.code()));
    return 1;
  }
  return 0;
}
