#include "fakes/Fixtures.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/Failure.h"
#include "platform/posix/Spawn.h"

namespace rastelle::test {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

long FailureNumber(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& f) {
    return f.number;
  }
  return 0;
}

int RunProgram(const std::vector<std::string>& argv, const std::string& directory) {
  pid_t pid = Spawn({argv, directory, false});
  return pid < 0 ? -1 : WaitForExit(pid);
}

namespace {
bool WritePdf(const std::string& path, int pages, std::vector<std::string> extra) {
  const std::string ps = path + ".ps";
  {
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
    for (int i = 1; i <= pages; ++i)
      out << "0.2 0.4 0.8 setrgbcolor 0 600 612 80 rectfill\n"
          << "0 setgray /Helvetica findfont 200 scalefont setfont 200 300 moveto (" << i << ") show showpage\n";
  }
  std::vector<std::string> argv{"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                                "-sOutputFile=" + path};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(ps);
  int code = RunProgram(argv);
  ::unlink(ps.c_str());
  return code == 0;
}
}  // namespace

bool MakePdf(const std::string& path, int pages) { return WritePdf(path, pages, {}); }

bool MakeEncryptedPdf(const std::string& path, int pages) {
  return WritePdf(path, pages, {"-sOwnerPassword=owner-secret", "-sUserPassword=secret", "-dEncryptionR=3",
                                "-dKeyLength=128"});
}

void AsUnprivileged(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  constexpr uid_t kNobody = 65534;
  if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) throw std::runtime_error("cannot drop rights");
  try {
    body();
  } catch (...) {
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::terminate();
    throw;
  }
  if (::seteuid(0) != 0 || ::setegid(0) != 0) std::terminate();
}

}  // namespace rastelle::test
