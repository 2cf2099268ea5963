// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small files made by the tests themselves.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace rastelle::test {

// Writes a Letter-size PDF of `pages` pages (a big page number and a coloured band on
// each) with Ghostscript. Returns false when Ghostscript is missing or fails.
bool MakePdf(const std::string& path, int pages);
// A Letter-size PDF whose page i of `pages` is grey all over at the level i / (pages + 1) of
// white (page 1 darkest), with a black word on it: which page a picture shows is in its
// middle pixel.
bool MakeGreyPagesPdf(const std::string& path, int pages);
// The grey level (0 to 255) of page i of such a PDF.
int GreyOfPage(int page, int pages);
// One Letter page of thin strips, grey on the left and coloured on the right, whose grey
// levels step by a thousandth around the middle grey: where black and white part.
bool MakeMidGreyStripsPdf(const std::string& path);
// The same, readable only with the password "secret", or the one given.
bool MakeEncryptedPdf(const std::string& path, int pages, const std::string& password = "secret");

// Hostile PDFs of a few kilobytes, written by hand.
// One page whose content draws a form that draws the next ten times, `levels` deep: endless work.
void MakeNestedFormsPdf(const std::string& path, int levels = 12);
// One page whose content saves the graphics state `saves` times without restoring it.
void MakeNestedSavesPdf(const std::string& path, int saves);
// One page of `widthInches` x `heightInches`.
void MakeLargePagePdf(const std::string& path, double widthInches, double heightInches);
// The same with two nested transparency groups over the whole page: each takes a picture of
// the page of its own while it renders.
void MakeTransparentGroupsPdf(const std::string& path, double widthInches, double heightInches);
// A Letter-size PDF whose page tree lists these pages in order: 'P' a page black over the
// left DarkShareOf(its place, the count) of it, so that a picture tells which page it
// shows; 'E' such a page of empty size, where Ghostscript stops; 'M' a page that is not
// there, after which Ghostscript finds no page; 'B' a branch of the tree whose one page is
// not there, which Ghostscript leaves out and goes on; 'S' the endless page of
// MakeNestedFormsPdf.
void MakeDamagedPdf(const std::string& path, const std::string& pages);
double DarkShareOf(int page, int pages);
// A Letter page, the same page turned by a quarter (as a scanner leaves a landscape page) and
// a page of odd size cut by a crop box and turned the other way.
void MakeTurnedPagesPdf(const std::string& path);
// Four pages of 300 × 200 points, each with a black square in its top left corner as drawn,
// set to show turned by 0, 90, 180 and 270 degrees in turn.
void MakeFourTurnsPdf(const std::string& path);
// One A4 page (595.28 × 841.89 points, which no resolution turns into whole pixels) with a
// crop box of fractional size inside it.
void MakeCroppedA4Pdf(const std::string& path);
// Pages of a media box of 300 × 400 points painted in nested bands, each band reaching in to
// the next box: red the media box, green the crop box (20 points in), blue the bleed box (30),
// yellow the trim box (40), black the art box (60). Page 1 gives every box; page 2 only the
// crop box, so its bleed, trim and art boxes are the crop box; page 3 is page 1 shown turned
// by a quarter clockwise.
void MakePageBoxesPdf(const std::string& path);
// Four pages of 300 × 400 points painted blue, their crop box [20 20 280 380] purple (both dark
// enough to come out black in black and white): a trim box of no area, one outside the media
// box, one partly outside the crop box; the last page's crop box has no area, and it has no
// trim box.
void MakeAbsentBoxesPdf(const std::string& path);
// A 300 × 300 point page that paints only a blue square of 100 points in its middle.
void MakeCentreSquarePdf(const std::string& path);
// Two pages of different shape: 300 × 400 points and 400 × 100 points, each painted grey.
void MakeTwoShapesPdf(const std::string& path);

// Runs the body with the rights of an ordinary user when the tests run as root, so that
// permission checks bite; as an ordinary user it just runs the body.
void AsUnprivileged(const std::function<void()>& body);

// The whole content of a file (empty when it cannot be read).
std::string ReadFile(const std::string& path);

// The number of the Failure the body raises; 0 when it raises none.
long FailureNumber(const std::function<void()>& body);

// What a body raised in a child process: its number (0 for none) and text.
struct ChildFailure {
  long number = 0;
  std::string description;
};
// Runs the body in a child process whose writes to files (not to its standard streams) the
// kernel answers with `error` instead of writing (0: a write that takes nothing), as a full
// disk or a failing device would.
ChildFailure FailureInChildWhoseWritesFail(int error, const std::function<void()>& body);

// The running processes of `program` (the end of its path) whose working folder is `folder`
// or lies in it, also after the folder was removed.
std::vector<pid_t> ProcessesIn(const std::string& folder, const std::string& program);

// Whether the condition comes true within the time limit (it is asked every 20 ms).
template <class Condition>
bool Within(std::chrono::seconds limit, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A child process standing in for a running program: it holds an instance folder of its own
// under `parent`, made ready by `prepare`, until it is killed.
struct HeldFolder {
  pid_t program = -1;
  std::string path;
};
HeldFolder ProgramHoldingAFolder(const std::string& parent, const std::function<void(const std::string&)>& prepare = {});

// Runs a program and returns its exit code.
int RunProgram(const std::vector<std::string>& argv, const std::string& directory = {});

// The children of this process that run `program` (not those already ended).
int ChildrenRunning(const std::string& program);

// The core file a process may write, as /proc says its soft limit ("0", "unlimited", ...).
std::string CoreLimitOf(pid_t process);
// The files below `folder` that hold `text`, such as a password that must be on no disk.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text);
// Lets the processes a test starts dump core as far as this process may, so that a core
// limit of 0 is theirs; the limit as it was when this ends.
class CoresAllowed {
 public:
  CoresAllowed();
  ~CoresAllowed();
  // Whether a process started now may dump core at all.
  bool allowed() const;

 private:
  unsigned long long cur_ = 0, max_ = 0;
};

}  // namespace rastelle::test
