// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a document's password travels from the program to its renderers. A file keeps it on a
// disk, and every user of the machine reads every command line, so it goes through pipes,
// inherited descriptors and the keeper's socket only; and every process that holds it dumps
// no core.
//
// Ghostscript takes a password from an argument file. The batch methods name theirs as
// "@/dev/fd/%RASTELLE_PASSWORD_FD%": a pipe the program hands the batch, which gswin32c
// reads and sends on to the keeper, which hands it to Ghostscript on a pipe of its own.

#include <string>
#include <string_view>
#include <vector>

namespace rastelle {

// The environment variable that gives a batch file the descriptor of its password's pipe.
inline constexpr const char* kPasswordFdVariable = "RASTELLE_PASSWORD_FD";
// Ghostscript's option for a document's password.
inline constexpr std::string_view kPasswordOption = "-sPDFPassword=";

// From now on the calling process dumps no core and no other process of its user may read
// its memory; the programs it starts from then on, which are not all ours to change, have
// no room for a core either.
void KeepOutOfCoreDumps();

// The argument file that gives Ghostscript the password: the option quoted, a quote within
// preceded by a backslash, and a line end, without which Ghostscript finds no closing quote.
std::string PasswordArgumentText(const std::string& password);
// The words of an argument file as Ghostscript reads them: blanks between words, a quoted
// stretch one word, \" a quote within it.
std::vector<std::string> ArgumentFileWords(const std::string& text);
// The arguments with each argument file (@FILE) replaced by its words, read now, as
// Ghostscript would have read them; one that cannot be read is left for Ghostscript to say.
std::vector<std::string> WithArgumentFilesRead(const std::vector<std::string>& args);
// Whether the argument gives Ghostscript a password.
bool GivesPassword(const std::string& argument);

// The read end of a pipe that holds the text, its write end closed: close-on-exec, for a
// program started with it to inherit on purpose. -1 when none can be made.
int PipeHolding(const std::string& text);
// Moves the password out of the arguments into an argument file on a pipe: its word becomes
// "@/dev/fd/N", N the pipe returned, which the program started with the arguments inherits.
// -1 when no argument gives a password; when no pipe can be made, the password goes all the
// same (and the document will not open), never onto a command line.
int MovePasswordToPipe(std::vector<std::string>& args);

}  // namespace rastelle
