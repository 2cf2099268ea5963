// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "options/ConversionOptions.h"

#ifndef RASTELLE_VERSION
// Used only when the build defines no RASTELLE_VERSION, so VersionText still has a text to append
// after the program's name.
#define RASTELLE_VERSION "0"
#endif

namespace rastelle {

namespace {

// The words --method accepts, mapped to the method constants. A word not listed here is refused by
// ParseCommandLine, and its refusal text and the usage text name the four words by hand, so a new
// method has to be added in all three places.
const std::map<std::string, const char*> kMethods = {
    {"ghostscript", method::kGhostscript},
    {"bw", method::kBlackWhite},
    {"acrobat", method::kAcrobat},
    {"gflax", method::kGflAx},
};

// A whole number from `min` to `max`, or nothing.
std::optional<long> WholeNumber(const std::string& text, long min, long max) {
  // Empty text is refused first. strtol on "" leaves `end` at the terminating '\0' and returns 0,
  // which would otherwise pass as the number 0.
  if (text.empty()) return std::nullopt;
  // Base 10 only: "010" reads as ten, and "0x10" stops at the 'x' and is refused below.
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Anything after the digits is refused: "12abc" and "5 " both leave `end` short of the
  // terminator. A number beyond long's range comes back as LONG_MAX or LONG_MIN, and every
  // caller's `max` and `min` lie well inside that, so it fails the range test.
  if (*end != '\0' || value < min || value > max) return std::nullopt;
  return value;
}

// Short options and the long ones they stand for; "-oDIR" is "-o DIR".
const std::map<char, std::string> kShortOptions = {
    {'o', "--output"}, {'m', "--method"},  {'r', "--resolution"},
    {'q', "--quiet"},  {'h', "--help"},    {'V', "--version"}};

// The window toolkit's own options, handed to it when the window opens; true: takes a value.
const std::map<std::string, bool> kToolkitOptions = {
    {"-style", true},          {"-stylesheet", true},   {"-platform", true},     {"-platformpluginpath", true},
    {"-platformtheme", true},  {"-plugin", true},       {"-display", true},      {"-geometry", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true}, {"-qwindowtitle", true}, {"-title", true},
    {"-icon", true},           {"-name", true},         {"-session", true},      {"-reverse", false},
    {"-widgetcount", false},   {"-nograb", false},      {"-dograb", false},      {"-sync", false}};

// The upper bound of --jobs, also named in its refusal message.
constexpr long kMaxJobs = 1024;
// 86400 seconds, which fits the int that --settle is stored in after the cast.
constexpr long kMaxSettle = 24 * 60 * 60;  // a day: more is surely a slip

// Builds an Error-mode result that carries only the message; every other field keeps its default,
// so callers must look at `mode` before reading anything else.
CommandLine Refuse(std::string why) {
  CommandLine line;
  line.mode = CommandLine::Mode::Error;
  line.error = std::move(why);
  return line;
}

}  // namespace

// The text printed for --version and -V.
std::string VersionText() { return std::string("rastelle-studio ") + RASTELLE_VERSION; }

// The --help text is a single literal: option names, ranges and examples in it are not derived
// from the parser, so an option added or changed in ParseCommandLine must be edited here too.
std::string UsageText() {
  return "Usage: rastelle-studio [WINDOW-OPTION]... [FILE|FOLDER]...\n"
         "       rastelle-studio --convert [OPTION]... FILE|FOLDER|-...\n"
         "\n"
         "Turns PDF files into BMP images, one image per page.\n"
         "\n"
         "Without --convert the window opens, with the files and folders given added to its\n"
         "list as if they had been dropped on it. It takes the toolkit's own options too, such\n"
         "as -style Fusion or -platform offscreen.\n"
         "\n"
         "With --convert the files are converted without a window. A folder adds the PDF\n"
         "files of its whole tree; - reads one PDF from the standard input (its pages are\n"
         "named as those of stdin.pdf). Options not given take their built-in defaults, whatever\n"
         "was chosen in the window (--use-settings takes the window's saved settings instead); a\n"
         "command-line run never changes them. An option's value comes after it (--output\n"
         "DIR) or after an equals sign (--output=DIR); -- ends the options.\n"
         "  -m, --method=M        ghostscript, bw (black and white), acrobat or gflax\n"
         "                          -m bw\n"
         "      --quality=N       JPEG quality of the rendering, 0 to 100 (ghostscript, gflax)\n"
         "                          --quality 90\n"
         "      --first-page-only only the first page of each file (ghostscript, bw)\n"
         "      --all-pages       every page (undoes a saved \"first page only\")\n"
         "      --page-count=N    how many pages gflax converts, from the first, 1 to 32767\n"
         "                        (--pages, its old name, is still taken)\n"
         "                          --page-count 3\n"
         "  -r, --resolution=DPI  resolution of gflax, 1 to 100000; of the other methods,\n"
         "                        10 to 2400 (ghostscript and bw render at 300 without it)\n"
         "                          --resolution 150\n"
         "  -o, --output=DIR      write the BMP files into DIR, made when missing (default:\n"
         "                        the current folder)\n"
         "                          -o ~/images\n"
         "      --beside-source   write the BMP files next to each PDF\n"
         "  -q, --quiet           report only what went wrong\n"
         "      --use-settings    the window's saved settings for every option not given,\n"
         "                        not the built-in defaults (--ignore-settings: the defaults,\n"
         "                        as without it)\n"
         "An option given that the chosen method does not read is named in a warning.\n"
         "\n"
         "How the pages are written (without these, as BMP files named after each page):\n"
         "      --format=F        bmp, png, tiff or jpeg (the renderer's own JPEG, as it is)\n"
         "                          --format png\n"
         "      --multipage       one TIFF file per PDF, every page in it\n"
         "                          --format tiff --multipage\n"
         "      --depth=D         24 (colour), 8 (grey), 1 (black and white) or auto (the\n"
         "                        smallest that holds the page exactly)\n"
         "                          --depth auto\n"
         "      --threshold       at 1 bit, each pixel black or white at the middle grey, not\n"
         "                        dithered (the bw method's pages always are)\n"
         "                          --depth 1 --threshold\n"
         "      --rotate=DEGREES  turn the pages clockwise by 90, 180 or 270 degrees beyond\n"
         "                        how a viewer shows them\n"
         "                          --rotate 90\n"
         "      --scale-to=N      each page N pixels on its longer side, in place of a\n"
         "                        resolution (1 to 10000)\n"
         "                          --scale-to 256\n"
         "      --size=WxH        each page as large as fits W by H pixels, its shape kept\n"
         "                          --size 800x600\n"
         "      --box=BOX         the page box drawn: media, crop, trim, bleed or art (default:\n"
         "                        media with ghostscript and bw, crop with acrobat and gflax;\n"
         "                        a box a page lacks is its crop box, the crop box its media box)\n"
         "                          --box trim\n"
         "      --transparent     what the page does not paint stays transparent: PNG and\n"
         "                        TIFF pages with an alpha channel (not with bw)\n"
         "                          --transparent --format png\n"
         "      --lossless        pages exactly as the renderer drew them, not through a JPEG\n"
         "                          --lossless --format png\n"
         "      --smooth          text and line art anti-aliased (ghostscript and bw)\n"
         "      --page-range=LIST only these pages: numbers and spans, last, odd, even\n"
         "                          --page-range 1-3,7,10-\n"
         "      --name=TEMPLATE   file names from {name}, {page}, {page:0N}, {pages}, {method}\n"
         "                          --name 'scan_{page:04}'\n"
         "      --existing=E      replace (files already there), skip (keeps them and renders\n"
         "                        only the missing pages: resumes a stopped run) or keep-both\n"
         "                          --existing skip\n"
         "      --mirror          repeat the subfolders of a folder given under --output\n"
         "                          --mirror --output ~/images ~/archive\n"
         "      --report=FILE     a JSON line per PDF as the run goes, added to the end of FILE\n"
         "                        (made when missing), so that a resumed run adds its lines to\n"
         "                        the first run's; a file that is not a report is refused;\n"
         "                        - for standard output. Names that are not UTF-8 keep their\n"
         "                        bytes as \\udc80 to \\udcff (see rastelle-studio(1))\n"
         "                          --report run.jsonl\n"
         "      --password-file=F open encrypted PDFs with the password on the first line of F\n"
         "                        (never on a command line, where every user could read it)\n"
         "                          --password-file ~/.archive-password\n"
         "\n"
         "Archives too big for one run:\n"
         "      --jobs=N          convert N PDFs at once (default: the cores this process may\n"
         "                        use; fewer when N renderers would not fit in free memory)\n"
         "                          --jobs 1\n"
         "      --shard=K/N       only the K-th of N slices of the PDFs, chosen by the names\n"
         "                        each PDF's pages take: N runs on any machines convert every\n"
         "                        PDF once and write what one run writes\n"
         "                          --shard 2/4 --existing skip --report shard2.jsonl\n"
         "\n"
         "A folder watched:\n"
         "      --watch=DIR       convert every PDF that comes into DIR or any folder below\n"
         "                        it, those made later too, once it is whole (closed after\n"
         "                        writing, or moved in), and those there at the start; runs\n"
         "                        until Ctrl-C or SIGTERM. No other files or folders, no\n"
         "                        --shard, --jobs 1 at most; the output folder's files are\n"
         "                        never taken. PDFs are only read, never moved or removed;\n"
         "                        no link is followed, and what is no regular file is named\n"
         "                        and left alone\n"
         "                          --watch ~/Scans --existing skip --mirror -o ~/Scans-images\n"
         "      --settle=SECONDS  with --watch: take a file whose writer the system cannot\n"
         "                        tell (another user's) once it stayed unchanged so long\n"
         "                        (default 2)\n"
         "                          --settle 10\n"
         "\n"
         "  -h, --help            show this help and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "Exit status: 0 every file converted, 1 a file failed, a folder could not be read or\n"
         "an error was reported, 2 wrong usage, 130 stopped with Ctrl-C, 143 by SIGTERM,\n"
         "129 by SIGHUP.\n"
         "See rastelle-studio(1) for each method's page names and resolution.\n";
}

// Walks the arguments once, left to right, and stops at the first refusal, so only the first
// problem is reported. --help and --version return as soon as they are reached: "--help --bogus"
// gives Help, while "--bogus --help" is refused as an unknown option.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // After "--" every argument is an input, even one such as "-q".
  bool convert = false, optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // A bare "-" (standard input) and an empty argument are inputs, not options.
    if (optionsEnd || a.empty() || a.front() != '-' || a == "-") {
      line.inputs.push_back(a);
      continue;
    }
    // Toolkit options are matched on the text before any '=', so "-style=Fusion" is kept as one
    // argument, while "-style Fusion" also takes the next argument. All of them are kept in order
    // for the window and refused later when --convert is given.
    if (const auto toolkit = kToolkitOptions.find(a.substr(0, a.find('='))); toolkit != kToolkitOptions.end()) {
      line.toolkit.push_back(a);
      // A value-taking toolkit option written without '=' consumes the next argument, whatever it
      // looks like.
      if (toolkit->second && a.find('=') == std::string::npos) {
        if (i + 1 >= args.size()) return Refuse(a + " takes a value");
        line.toolkit.push_back(args[++i]);
      }
      continue;
    }
    // "--name=value", and "-oDIR" or "-o DIR" for "--output DIR".
    std::optional<std::string> attached;
    // Long options split at the first '=': "--output=a=b" gives the name "--output" and the value
    // "a=b". "--output=" attaches an empty value, which the options that need text refuse.
    if (a.starts_with("--")) {
      if (const std::size_t equals = a.find('='); equals != std::string::npos) {
        attached = a.substr(equals + 1);
        a.resize(equals);
      }
    } else if (const auto name = kShortOptions.find(a[1]); name != kShortOptions.end()) {
      if (a.size() > 2) attached = a.substr(2);
      a = name->second;
    }
    // Records whether the option asked for a value, so that a value attached to a flag can be
    // refused once the option is handled.
    bool taken = false;
    // An attached value wins. Otherwise the next argument is consumed and `i` advances, so that
    // argument is never parsed as an option: "-o -q" makes "-q" the output folder. Returns false
    // only when no argument is left.
    auto value = [&](std::string& out) {
      taken = true;
      if (attached) return out = *attached, true;
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // This is tested after the '=' split, so "--=x" becomes "--" with "x" attached and is refused
    // as taking no value.
    if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help") {
      line.mode = CommandLine::Mode::Help;
      return line;
    } else if (a == "--version") {
      line.mode = CommandLine::Mode::Version;
      return line;
    } else if (a == "--convert") {
      convert = true;
    } else if (a == "--quiet") {
      line.quiet = true;
    } else if (a == "--first-page-only") {
      // Three states: 1, 0, or never given. The last of the two options wins: "--first-page-only
      // --all-pages" leaves 0.
      line.firstPageOnly = 1;
    } else if (a == "--all-pages") {
      line.firstPageOnly = 0;
    } else if (a == "--ignore-settings") {
      line.ignoreSettings = true;
    } else if (a == "--use-settings") {
      line.useSettings = true;
    } else if (a == "--beside-source") {
      line.besideSource = true;
    } else if (a == "--method") {
      // The value is read first; a missing value and an unknown word get the same refusal.
      if (!value(v) || !kMethods.count(v)) return Refuse("--method takes ghostscript, bw, acrobat or gflax");
      line.method = kMethods.at(v);
    } else if (a == "--quality") {
      // A missing value yields nullopt, so it takes the same refusal as a number out of range.
      const auto n = value(v) ? WholeNumber(v, 0, 100) : std::nullopt;
      if (!n) return Refuse("--quality takes a whole number from 0 to 100");
      line.quality = static_cast<int>(*n);
    } else if (a == "--page-count" || a == "--pages") {
      // Only the range is checked; the text is kept as given. The old name is accepted, with a
      // warning that explains the rename.
      if (!value(v) || !WholeNumber(v, 1, 32767)) return Refuse(a + " takes a whole number from 1 to 32767");
      line.pages = v;
      if (a == "--pages")
        line.warnings.push_back("--pages is now called --page-count: how many pages gflax converts, from the "
                                "first (--page-range chooses which pages, with every method)");
    } else if (a == "--resolution") {
      // Only the widest range, the one gflax takes, is checked here; the text is kept as given.
      if (!value(v) || !WholeNumber(v, 1, 100000)) return Refuse("--resolution takes a whole number from 1 to 100000");
      line.resolution = v;
    } else if (a == "--format") {
      // The parsed optional is assigned inside the test, so an unparsable word leaves line.format
      // empty and is refused.
      if (!value(v) || !(line.format = FormatFromText(v))) return Refuse("--format takes bmp, png, tiff or jpeg");
    } else if (a == "--depth") {
      // kDepthAsItComes is a result DepthFromText can give, but it is refused from the command
      // line.
      if (!value(v) || !(line.depth = DepthFromText(v)) || *line.depth == kDepthAsItComes)
        return Refuse("--depth takes 24, 8, 1 or auto");
    } else if (a == "--rotate") {
      if (!value(v) || !(line.turn = TurnFromText(v))) return Refuse("--rotate takes 90, 180 or 270 (0: as the PDF shows it)");
    } else if (a == "--scale-to") {
      // --scale-to and --size share FitFromText and line.fit and are told apart by an 'x' or 'X'
      // in the value: "--scale-to 800x600" is refused, and so is "--size 256".
      const auto side = value(v) && v.find_first_of("xX") == std::string::npos ? FitFromText(v) : std::nullopt;
      if (!side) return Refuse("--scale-to takes a whole number of pixels from 1 to " + std::to_string(kMaxFitSide));
      // Checked after the value is parsed, so a second --scale-to is refused as well, because
      // line.fit is already set.
      if (line.fit) return Refuse("--scale-to and --size cannot be used together");
      line.fit = side;
    } else if (a == "--size") {
      const auto box = value(v) && v.find_first_of("xX") != std::string::npos ? FitFromText(v) : std::nullopt;
      if (!box)
        return Refuse("--size takes WxH, a width and a height in pixels from 1 to " + std::to_string(kMaxFitSide) +
                      ", such as 800x600");
      if (line.fit) return Refuse("--scale-to and --size cannot be used together");
      line.fit = box;
    } else if (a == "--box") {
      // Elsewhere PageBoxFromText takes "" as the renderer's own way of drawing pages, so an empty
      // value is refused before it is parsed.
      if (!value(v) || v.empty() || !(line.box = PageBoxFromText(v)))
        return Refuse("--box takes media, crop, trim, bleed or art");
    } else if (a == "--transparent") {
      line.transparent = true;
    } else if (a == "--existing") {
      if (!value(v) || !(line.existing = ExistingFromText(v))) return Refuse("--existing takes replace, skip or keep-both");
    } else if (a == "--page-range") {
      // Only emptiness is checked here; the list is kept as text.
      if (!value(v) || v.empty()) return Refuse("--page-range takes a list of pages, such as 1-3,7,10-");
      line.pageRange = v;
    } else if (a == "--name") {
      if (!value(v) || v.empty()) return Refuse("--name takes a template, such as scan_{page:04}");
      line.nameTemplate = v;
    } else if (a == "--report") {
      if (!value(v) || v.empty()) return Refuse("--report takes a file, or - for the standard output");
      line.report = v;
    } else if (a == "--password-file") {
      if (!value(v) || v.empty()) return Refuse("--password-file takes a file whose first line is the password");
      line.passwordFile = v;
    } else if (a == "--multipage") {
      line.multipage = true;
    } else if (a == "--lossless") {
      line.lossless = true;
    } else if (a == "--smooth") {
      line.smooth = true;
    } else if (a == "--threshold") {
      line.threshold = true;
    } else if (a == "--mirror") {
      line.mirror = true;
    } else if (a == "--jobs") {
      // A missing value yields nullopt and the same refusal as a count out of range.
      const auto n = value(v) ? WholeNumber(v, 1, kMaxJobs) : std::nullopt;
      if (!n) return Refuse("--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs));
      line.jobs = static_cast<int>(*n);
    } else if (a == "--shard") {
      if (!value(v) || !(line.shard = ShardFromText(v)))
        return Refuse("--shard takes K/N, the K-th of N slices, such as 2/4");
    } else if (a == "--watch") {
      if (!value(v) || v.empty()) return Refuse("--watch takes a folder");
      // "-" means standard input elsewhere on the line, and it cannot be watched.
      if (v == "-") return Refuse("--watch takes a folder, not - (the standard input)");
      line.watch = v;
    } else if (a == "--settle") {
      // Zero is allowed: a file whose writer cannot be told is then taken without waiting.
      const auto n = value(v) ? WholeNumber(v, 0, kMaxSettle) : std::nullopt;
      if (!n) return Refuse("--settle takes a whole number of seconds from 0 to " + std::to_string(kMaxSettle));
      line.settle = static_cast<int>(*n);
    } else if (a == "--worker") {
      // Sets no conversion option, so it is accepted with or without --convert.
      line.worker = true;
    } else if (a == "--output") {
      if (!value(v) || v.empty()) return Refuse("--output takes a folder");
      line.output = v;
    } else {
      // The message quotes the argument as typed, so "--bogus=1" is named in full rather than as
      // "--bogus".
      return Refuse("unknown option " + args[i]);
    }
    // A flag given a value, such as "--quiet=yes" or "-qx", is refused, because its handler never
    // called `value`.
    if (attached && !taken) return Refuse(a + " takes no value");
  }
  // True when any conversion option was seen. --worker and the toolkit options are left out of it.
  const bool convertOptions = line.method || line.quality || line.firstPageOnly || line.pages || line.resolution ||
                              line.output || line.besideSource || line.quiet || line.format || line.depth ||
                              line.turn || line.fit || line.box || line.transparent || line.existing || line.pageRange || line.nameTemplate || line.report || line.passwordFile || line.multipage ||
                              line.lossless || line.smooth || line.mirror || line.threshold || line.ignoreSettings || line.useSettings ||
                              line.jobs || line.shard || line.watch || line.settle;
  // "-" given after "--" is still counted here as standard input.
  const auto standardInput = std::count(line.inputs.begin(), line.inputs.end(), "-");
  // Window mode: `mode` keeps its default. Only the window's own options and plain file or folder
  // names pass this point.
  if (!convert) {
    if (convertOptions) return Refuse("conversion options need --convert");
    if (standardInput) return Refuse("- (the standard input) needs --convert");
    return line;
  }
  // Only the first toolkit option is named, and it is named as written.
  if (!line.toolkit.empty()) return Refuse(line.toolkit.front() + " is an option of the window, which --convert does not open");
  // Standard input can be read once, so a second "-" cannot be served.
  if (standardInput > 1) return Refuse("- (the standard input) can be read only once");
  if (standardInput && line.besideSource)
    return Refuse("- (the standard input) has no folder to write beside: choose one with --output DIR");
  if (line.output && line.besideSource) return Refuse("--output and --beside-source cannot be used together");
  if (line.mirror && line.besideSource) return Refuse("--mirror and --beside-source cannot be used together");
  // Resolution and fit both decide the pixel size, so only one of them may be given.
  if (line.fit && line.resolution)
    return Refuse("--resolution cannot be used with --scale-to or --size, which choose the resolution themselves");
  if (line.useSettings && line.ignoreSettings) return Refuse("--use-settings and --ignore-settings cannot be used together");
  // A watched folder is its own input, so other inputs, slices and more than one job are refused.
  if (line.watch) {
    if (!line.inputs.empty())
      return Refuse("--watch converts what comes into " + *line.watch + ": give no other files or folders (" +
                    line.inputs.front() + ")");
    if (line.shard) return Refuse("--shard cannot be used with --watch: a watched folder is not cut into slices");
    // `jobs > 1` lets "--jobs 1" through, and an unset jobs value too.
    if (line.jobs > 1)
      return Refuse("--watch converts one PDF at a time, as each comes: --jobs cannot be more than 1 with it");
  }
  // Tested after the --watch checks, so "--settle 5" alone is refused here with a reason of its
  // own.
  if (line.settle && !line.watch) return Refuse("--settle needs --watch: only a watched folder waits for files to settle");
  // With --watch an empty input list is expected; without it, there is nothing to convert.
  if (line.inputs.empty() && !line.watch) return Refuse("nothing to convert: give PDF files or folders");
  line.mode = CommandLine::Mode::Convert;
  // The whole argument list is kept with the result, including the options already parsed.
  line.args = args;
  return line;
}

}  // namespace rastelle
