// Writes the hostile files (hostile_files write <folder>) or reads one of them the way the
// builder would (hostile_files load <file>) under a 3 GB address-space limit, printing how the
// reader ended and the peak memory in MB. /usr/bin/time -v on the load gives the same peak.
#include "HostileFiles.h"

#include "platform/Streams.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool UnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
    for (const vmtest::THostileCase& c : vmtest::HostileCases()) {
      vm::TMemoryStream out(c.Make());
      out.SaveToFile(std::string(argv[2]) + "/" + c.FileName);
      std::printf("%s %lld bytes\n", c.FileName.c_str(), static_cast<long long>(out.Size()));
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
    // The shadow memory of the address sanitizer makes an address-space limit meaningless.
    if (!UnderAddressSanitizer()) {
      const rlim_t limit = rlim_t{3} << 30;
      const rlimit r{limit, limit};
      setrlimit(RLIMIT_AS, &r);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string outcome = vmtest::LoadHostileFile(argv[2]);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s\npeak_mb %ld\n", outcome.c_str(), usage.ru_maxrss / 1024);
    return 0;
  }
  std::fprintf(stderr, "usage: %s write <folder> | load <file>\n", argv[0]);
  return 2;
}
