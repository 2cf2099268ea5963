// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/Fixtures.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "sys/Spawn.h"
#include "sys/WorkFolder.h"

namespace rastelle::test {

// An unopenable file yields the empty string, since the stream gives no characters.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives the number of a Failure that body throws, 0 when body returns; any other exception passes
// through to the caller.
long FailureNumber(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& f) {
    return f.number;
  }
  return 0;
}

// -1 when Spawn gives no process, else whatever WaitForExit reports for it.
int RunProgram(const std::vector<std::string>& argv, const std::string& directory) {
  pid_t pid = Spawn({argv, directory, false});
  return pid < 0 ? -1 : WaitForExit(pid);
}

// Scans /proc for processes whose executable path ends with `program` and whose working folder is
// `folder` or lies inside it.
std::vector<pid_t> ProcessesIn(const std::string& folder, const std::string& program) {
  namespace fs = std::filesystem;
  std::vector<pid_t> found;
  // Resolved so that it compares equal to the resolved paths the /proc links hold.
  const std::string real = fs::weakly_canonical(folder).string();
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    // Only all-digit entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec1, ec2;
    // A removed folder or program still shows, marked as deleted.
    auto live = [](std::string path) {
      constexpr std::string_view kDeleted = " (deleted)";
      if (path.ends_with(kDeleted)) path.erase(path.size() - kDeleted.size());
      return path;
    };
    const std::string cwd = live(fs::read_symlink(e.path() / "cwd", ec1).string());
    const std::string exe = live(fs::read_symlink(e.path() / "exe", ec2).string());
    // A process whose links cannot be read, for instance one that has exited, is skipped.
    if (ec1 || ec2 || !exe.ends_with(program)) continue;
    // The added "/" keeps a sibling such as folder2 from counting as inside folder.
    if (cwd == real || cwd.starts_with(real + "/")) found.push_back(std::stoi(name));
  }
  return found;
}

namespace {
// Each page gets a blue band and its number in large type; the PostScript is turned into a PDF by
// Ghostscript and then removed.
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
  // The extra options go before the input file so that they apply to it.
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(ps);
  int code = RunProgram(argv);
  ::unlink(ps.c_str());
  return code == 0;
}
}  // namespace

bool MakePdf(const std::string& path, int pages) { return WritePdf(path, pages, {}); }

// Greys spread evenly strictly between black and white: with 3 pages, 255*1/4 = 63, 127 and 191.
int GreyOfPage(int page, int pages) { return 255 * page / (pages + 1); }

// Each page is filled with the grey of GreyOfPage (scaled to 0..1 for setgray) and labelled with
// its number.
bool MakeGreyPagesPdf(const std::string& path, int pages) {
  const std::string ps = path + ".ps";
  {
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
    for (int i = 1; i <= pages; ++i)
      out << GreyOfPage(i, pages) << " 255 div setgray 0 0 612 792 rectfill\n"
          << "0 setgray /Helvetica findfont 40 scalefont setfont 72 72 moveto (Page " << i << ") show showpage\n";
  }
  const int code = RunProgram(
      {"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + path, ps});
  ::unlink(ps.c_str());
  return code == 0;
}

// A single page of 120 strips 6 points high: the left half grey rising from 0.44 by 0.001 a strip,
// the right half red rising by i/120 over fixed green and blue of 0.5.
bool MakeMidGreyStripsPdf(const std::string& path) {
  const std::string ps = path + ".ps";
  std::ofstream(ps) << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
                       "0 1 119 { /i exch def 0.44 i 0.001 mul add setgray 0 i 6 mul 306 6 rectfill\n"
                       "  i 120 div 0.5 0.5 setrgbcolor 306 i 6 mul 306 6 rectfill } for showpage\n";
  const int code = RunProgram(
      {"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + path, ps});
  ::unlink(ps.c_str());
  return code == 0;
}

namespace {

// A PDF of the given objects (numbered from 1; the first is the catalogue) with a correct
// cross-reference table.
void WriteRawPdf(const std::string& path, const std::vector<std::string>& objects) {
  // Each offset is taken before its object is appended, so the table points at the start of "n 0
  // obj".
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the head of the free list with generation 65535, which is why the count is one more
  // than the objects.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // Every entry is exactly 20 bytes (ten-digit offset, five-digit generation, "n", space,
    // newline), as the table requires.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  // Written in binary so that no newline is translated and the recorded offsets stay exact.
  std::ofstream(path, std::ios::binary) << pdf;
}

// /Length counts only the content, not the newline added before endstream.
std::string Stream(const std::string& dictionary, const std::string& content) {
  return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream";
}

// Objects 1 to 3 are catalogue, page tree and page; the page's contents are object 4, which the
// caller must append next.
std::vector<std::string> OnePage(const std::string& mediaBox, const std::string& resources) {
  return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents 4 0 R /Resources << " + resources +
              " >> >>"};
}

}  // namespace

// Form object 5 is drawn once by the page; each level draws the next level's form ten times and
// the last draws ten squares, so `levels` levels draw 10^levels squares (2 levels: 100).
void MakeNestedFormsPdf(const std::string& path, int levels) {
  std::vector<std::string> objects = OnePage("0 0 612 792", "/XObject << /F 5 0 R >>");
  objects.push_back(Stream("", "/F Do"));
  for (int level = 0; level < levels; ++level) {
    const bool last = level + 1 == levels;
    std::string content;
    for (int i = 0; i < 10; ++i) content += last ? "0 0 1 1 re f\n" : "/F Do\n";
    // Level k refers to object 6 + k, the form appended next.
    const std::string resources = last ? "" : "/Resources << /XObject << /F " + std::to_string(6 + level) + " 0 R >> >>";
    objects.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources, content));
  }
  WriteRawPdf(path, objects);
}

// The same spread as GreyOfPage, never 0 or 1.
double DarkShareOf(int page, int pages) { return static_cast<double>(page) / (pages + 1); }

// One character per page: M is a reference to absent object 999, B a page-tree node whose only kid
// is absent, S a page nesting forms twelve deep, E a page with a zero media box, and any other
// character a normal page with a black bar.
void MakeDamagedPdf(const std::string& path, const std::string& pages) {
  // Object 2 is a placeholder, filled in once every kid is known.
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
  const int count = static_cast<int>(pages.size());
  const std::string absent = "999 0 R";
  std::string kids;
  // The reference the next appended object will get.
  auto next = [&] { return std::to_string(objects.size() + 1) + " 0 R"; };
  for (int place = 1; place <= count; ++place) {
    const char kind = pages[static_cast<std::size_t>(place) - 1];
    if (kind == 'M') {
      kids += absent + " ";
      continue;
    }
    kids += next() + " ";
    if (kind == 'B') {
      objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + absent + "] /Count 1 >>");
      continue;
    }
    const std::string box = kind == 'E' ? "0 0 0 0" : "0 0 612 792";
    // The content stream follows the page object, which itself gets number size + 1.
    const std::string content = std::to_string(objects.size() + 2) + " 0 R";
    if (kind == 'S') {
      // The first form comes after the page and its content stream.
      const int first = static_cast<int>(objects.size()) + 3;
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents " + content +
                        " /Resources << /XObject << /F " + std::to_string(first) + " 0 R >> >> >>");
      objects.push_back(Stream("", "/F Do"));
      constexpr int kLevels = 12;
      for (int level = 0; level < kLevels; ++level) {
        const bool last = level + 1 == kLevels;
        std::string draw;
        for (int i = 0; i < 10; ++i) draw += last ? "0 0 1 1 re f\n" : "/F Do\n";
        const std::string resources =
            last ? "" : "/Resources << /XObject << /F " + std::to_string(first + level + 1) + " 0 R >> >>";
        objects.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources, draw));
      }
      continue;
    }
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents " + content + " >>");
    // A bar as wide as the page's dark share: page 1 of 3 is 612 * 0.25 + 0.5 = 153.5, truncated
    // to 153.
    const int width = static_cast<int>(612 * DarkShareOf(place, count) + 0.5);
    objects.push_back(Stream("", "0 g 0 0 " + std::to_string(width) + " 792 re f"));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  WriteRawPdf(path, objects);
}

// `saves` q operators are opened and never closed, then one square is filled.
void MakeNestedSavesPdf(const std::string& path, int saves) {
  std::vector<std::string> objects = OnePage("0 0 612 792", "");
  std::string content;
  // Two bytes per "q\n" plus room for the 14-byte fill.
  content.reserve(static_cast<std::size_t>(saves) * 2 + 16);
  for (int i = 0; i < saves; ++i) content += "q\n";
  objects.push_back(Stream("", content + "0 0 10 10 re f"));
  WriteRawPdf(path, objects);
}

namespace {

// Inches to points at 72 per inch, truncated: 8.5 by 11 gives "0 0 612 792".
std::string Box(double widthInches, double heightInches) {
  return "0 0 " + std::to_string(static_cast<int>(widthInches * 72)) + " " +
         std::to_string(static_cast<int>(heightInches * 72));
}

}  // namespace

// One page of the given size with a one-inch square at its origin.
void MakeLargePagePdf(const std::string& path, double widthInches, double heightInches) {
  std::vector<std::string> objects = OnePage(Box(widthInches, heightInches), "");
  objects.push_back(Stream("", "0 0 72 72 re f"));
  WriteRawPdf(path, objects);
}

// The page draws at half opacity a knockout transparency group (object 5) that fills the page blue
// and draws an inner group (object 6) painting a red square at half fill opacity.
void MakeTransparentGroupsPdf(const std::string& path, double widthInches, double heightInches) {
  const std::string box = Box(widthInches, heightInches);
  std::vector<std::string> objects =
      OnePage(box, "/XObject << /G 5 0 R >> /ExtGState << /Half << /ca 0.5 /CA 0.5 >> >>");
  objects.push_back(Stream("", "q /Half gs /G Do Q"));
  const std::string group = "/Type /XObject /Subtype /Form /BBox [" + box + "] /Group << /S /Transparency /K true >> ";
  objects.push_back(
      Stream(group + "/Resources << /XObject << /Inner 6 0 R >> >>", "0.2 0.4 0.8 rg " + box + " re f /Inner Do"));
  objects.push_back(Stream(group + "/Resources << /ExtGState << /Half << /ca 0.5 >> >> >>",
                           "/Half gs 1 0 0 rg 100 100 300 300 re f"));
  WriteRawPdf(path, objects);
}

// Three pages sharing content object 6: an upright letter page, a letter page turned 90, and a
// small page with a fractional crop box turned 270.
void MakeTurnedPagesPdf(const std::string& path) {
  const std::string page = "/Type /Page /Parent 2 0 R /Contents 6 0 R ";
  WriteRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                     "<< " + page + "/MediaBox [0 0 612 792] >>",
                     "<< " + page + "/MediaBox [0 0 612 792] /Rotate 90 >>",
                     "<< " + page + "/MediaBox [0 0 200 100] /CropBox [10 10 150.5 90] /Rotate 270 >>",
                     Stream("", "0 0 72 72 re f")});
}

// The same 300 by 200 page at each of four turns, with one square near its top-left corner so each
// turn moves it.
void MakeFourTurnsPdf(const std::string& path) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
  for (int turn : {0, 90, 180, 270})
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 7 0 R /MediaBox [0 0 300 200] /Rotate " +
                      std::to_string(turn) + " >>");
  objects.push_back(Stream("", "10 150 40 40 re f"));
  WriteRawPdf(path, objects);
}

// An A4 media box with a fractional crop box inside it.
void MakeCroppedA4Pdf(const std::string& path) {
  WriteRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 595.28 841.89] "
                     "/CropBox [12.4 20.1 580.7 820.3] >>",
                     Stream("", "0 0 72 72 re f")});
}

// Each box is filled in its own colour (red media, green crop, blue bleed, yellow trim, black
// art); page 1 has every box, page 2 only the crop box, page 3 every box turned 90.
void MakePageBoxesPdf(const std::string& path) {
  const std::string boxes =
      "/CropBox [20 20 280 380] /BleedBox [30 30 270 370] /TrimBox [40 40 260 360] /ArtBox [60 60 240 340]";
  const std::string page = "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /MediaBox [0 0 300 400] ";
  WriteRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                     page + boxes + " >>", page + "/CropBox [20 20 280 380] >>", page + boxes + " /Rotate 90 >>",
                     Stream("", "1 0 0 rg 0 0 300 400 re f 0 1 0 rg 20 20 260 360 re f 0 0 1 rg 30 30 240 340 re f "
                                "1 1 0 rg 40 40 220 320 re f 0 0 0 rg 60 60 180 280 re f")});
}

// Four pages whose boxes enclose no area: a zero-size trim box, a trim box wholly outside the
// media, one partly outside, and a crop box of zero width; media and crop are filled in two
// colours.
void MakeAbsentBoxesPdf(const std::string& path) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /MediaBox [0 0 300 400] ";
  const std::string crop = "/CropBox [20 20 280 380] ";
  WriteRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
                     page + crop + "/TrimBox [10 10 10 10] >>", page + crop + "/TrimBox [-100 -100 -50 -50] >>",
                     page + crop + "/TrimBox [-100 -100 100 150] >>", page + "/CropBox [50 50 50 300] >>",
                     Stream("", "0 0 1 rg 0 0 300 400 re f 0.5 0 0.5 rg 20 20 260 360 re f")});
}

// A blue 100-point square at the centre of a 300-point page.
void MakeCentreSquarePdf(const std::string& path) {
  WriteRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 300 300] >>",
                     Stream("", "0 0 1 rg 100 100 100 100 re f")});
}

// A portrait and a landscape page sharing one mid-grey fill of 400 by 400.
void MakeTwoShapesPdf(const std::string& path) {
  WriteRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /MediaBox [0 0 300 400] >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /MediaBox [0 0 400 100] >>",
                     Stream("", "0.5 g 0 0 400 400 re f")});
}

// Numbered pages as WritePdf makes them, encrypted with `password` as user password, a fixed owner
// password, revision 3 and a 128-bit key.
bool MakeEncryptedPdf(const std::string& path, int pages, const std::string& password) {
  return WritePdf(path, pages, {"-sOwnerPassword=owner-secret", "-sUserPassword=" + password, "-dEncryptionR=3",
                                "-dKeyLength=128"});
}

// A caller that is not root runs body unchanged; root drops effective group then user to 65534,
// group first because a non-root effective user could no longer change its group.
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
    // The user is restored before the group for the same reason; failing to restore terminates
    // rather than leave later tests without rights.
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::terminate();
    throw;
  }
  if (::seteuid(0) != 0 || ::setegid(0) != 0) std::terminate();
}

// Runs body in a forked child where write and pwrite64 to descriptors above 2 fail with `error`;
// the result comes back through shared memory: -1 if the child recorded nothing, 0 on return, the
// Failure's number and description (cut to 1023 characters), or -2 for any other exception.
ChildFailure FailureInChildWhoseWritesFail(int error, const std::function<void()>& body) {
  struct Shared {
    long number;
    char description[1024];
  };
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("no shared memory");
  auto* shared = new (memory) Shared{-1, {}};
  const pid_t child = ::fork();
  if (child == 0) {
    // The first argument of write and pwrite64, the descriptor.
    const unsigned fdOffset = offsetof(struct seccomp_data, args[0]);
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, fdOffset),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {static_cast<unsigned short>(std::size(filter)), filter};
    // PR_SET_NO_NEW_PRIVS is needed before a process without rights may install a filter; failing,
    // the child exits with 2 and the result stays -1.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      ::_exit(2);
    try {
      body();
      shared->number = 0;
    } catch (const Failure& f) {
      shared->number = f.number;
      std::snprintf(shared->description, sizeof shared->description, "%s", f.description.c_str());
    } catch (...) {
      shared->number = -2;
    }
    ::_exit(0);
  }
  // Waiting first ensures the child's writes to shared memory are complete before they are read.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Copied out before the memory is unmapped.
  ChildFailure result{shared->number, shared->description};
  ::munmap(memory, sizeof(Shared));
  return result;
}

// A forked child creates a WorkFolder under `parent`, runs prepare on it, writes its path to the
// pipe and pauses until it is ended.
HeldFolder ProgramHoldingAFolder(const std::string& parent, const std::function<void(const std::string&)>& prepare) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
  const pid_t program = ::fork();
  if (program == 0) {
    WorkFolder folder(parent);
    if (prepare) prepare(folder.path());
    (void)!::write(ready[1], folder.path().data(), folder.path().size());
    ::close(ready[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  HeldFolder held{program, {}};
  char buffer[4096];
  // Reads until end of file, which comes when the child closes its write end; the parent closes
  // its own copy first, or this loop would never end.
  for (ssize_t n; (n = ::read(ready[0], buffer, sizeof buffer)) > 0;) held.path.append(buffer, static_cast<std::size_t>(n));
  ::close(ready[0]);
  return held;
}

// The children of this process that run `program`.
int ChildrenRunning(const std::string& program) {
  // Counts processes whose parent is this one, whose name in /proc stat matches `program` and that
  // are not zombies, so exited but unreaped children are left out.
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    long parent = 0;
    if (!(stat >> pid >> name >> state >> parent)) continue;
    if (parent == ::getpid() && name == "(" + program + ")" && state != "Z") ++n;
  }
  return n;
}

// The soft limit column of "Max core file size" from /proc, such as "0" or "unlimited"; empty when
// the process or line is absent.
std::string CoreLimitOf(pid_t process) {
  std::ifstream limits("/proc/" + std::to_string(process) + "/limits");
  constexpr std::string_view kCore = "Max core file size";
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with(kCore)) continue;
    std::istringstream fields(line.substr(kCore.size()));
    std::string soft;
    fields >> soft;
    return soft;
  }
  return {};
}

// The error_code overloads end the walk on an unreadable or vanished entry instead of throwing.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
  namespace fs = std::filesystem;
  std::vector<std::string> holding;
  std::error_code ec;
  for (auto e = fs::recursive_directory_iterator(folder, ec); !ec && e != fs::recursive_directory_iterator();
       e.increment(ec)) {
    std::error_code kind;
    if (e->is_regular_file(kind) && ReadFile(e->path().string()).find(text) != std::string::npos)
      holding.push_back(e->path().string());
  }
  return holding;
}

// Saves the current core limits and tries unlimited; when the hard limit may not be raised, the
// soft limit is raised to the existing hard limit.
CoresAllowed::CoresAllowed() {
  struct rlimit old {};
  ::getrlimit(RLIMIT_CORE, &old);
  cur_ = old.rlim_cur;
  max_ = old.rlim_max;
  struct rlimit any {RLIM_INFINITY, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_CORE, &any) != 0) {
    any.rlim_max = old.rlim_max;
    any.rlim_cur = old.rlim_max;
    ::setrlimit(RLIMIT_CORE, &any);
  }
}

// Puts back both limits saved by the constructor.
CoresAllowed::~CoresAllowed() {
  const struct rlimit old {static_cast<rlim_t>(cur_), static_cast<rlim_t>(max_)};
  ::setrlimit(RLIMIT_CORE, &old);
}

// Whether the soft core limit now in force is nonzero.
bool CoresAllowed::allowed() const {
  struct rlimit now {};
  ::getrlimit(RLIMIT_CORE, &now);
  return now.rlim_cur != 0;
}

}  // namespace rastelle::test
