// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few fields that pass between the program and its page renderer (rastelle-render):
// a message is a list of texts, each sent with its length, so a path may hold any byte.

#include <optional>
#include <string>
#include <vector>

namespace rastelle::render {

using Message = std::vector<std::string>;

// Once started and ready for requests, the renderer says: ready. Requests, with their
// fields, and what the renderer answers:
//   open PATH [PASSWORD]         -> ok PAGES        (whatever the last document left is gone;
//                                                    the password only ever travels here)
//   close                        -> ok              (the document, its password, its held
//                                                    page and the page ahead are gone: the
//                                                    renderer waits for the next document)
//   load PAGE DPI                -> ok              (the page is held for save)
//   ahead PAGE DPI               -> (nothing; the page renders meanwhile for the next load)
//   save PATH QUALITY            -> ok              (the held page as a JPEG file, or a
//                                                    portable pixmap when PATH ends in .ppm,
//                                                    a PNG, with alpha if any, in .png)
//   size PAGE [BOX]              -> ok CROPWIDTH CROPHEIGHT MEDIAWIDTH MEDIAHEIGHT [BOXWIDTH BOXHEIGHT]
//                                   (the page's boxes in points, as shown; BOX media, crop,
//                                   bleed, trim or art)
//   look BOX TRANSPARENT         -> ok              (the open document's pages are drawn in BOX,
//                                                    "" the crop box, and on a transparent ground
//                                                    when TRANSPARENT is 1, until the next open)
//   export FOLDER STEM DPI QUALITY [PAGES [EXTENSION]]
//                                -> page N ... ok (every page, or those of the comma-separated
//                                   PAGES, as FOLDER/STEM_Page_N.jpg, or .ppm, or .png)
//   measure PATH FORMAT DEPTH QUALITY HANDOVER DPI ONEBIT
//                                -> ok BYTES      (the file a run writes of the page image at
//                                   PATH: FORMAT an ImageFormat's number, DEPTH as PageOutput's;
//                                   HANDOVER drawn, cut (at the middle grey) or cut-jpeg (then
//                                   through a JPEG of QUALITY); DPI for an image that says none;
//                                   ONEBIT a OneBit's number, how the page goes down to 1 bit;
//                                   needs no document)
// A request that fails answers: fail NUMBER DESCRIPTION, or memory when the page needs more
// memory than the renderer may have. Before the answer may come: large, when a page in hand
// takes so much of the renderer's memory that a renderer dying of a fault ran out of it, or
// when the renderer is dying of a fault with most of its memory taken.
inline constexpr const char* kReady = "ready";
inline constexpr const char* kOk = "ok";
inline constexpr const char* kFail = "fail";
inline constexpr const char* kMemory = "memory";
inline constexpr const char* kPage = "page";
inline constexpr const char* kLarge = "large";

// Whether the renderer answers the request: every request but "ahead" has one last answer.
inline bool Answered(const Message& request) { return request.empty() || request.front() != "ahead"; }
// Whether the request's answer waits for the page ahead to be done: all but "ahead" and "save".
inline bool WaitsForAhead(const Message& request) { return Answered(request) && request.front() != "save"; }

// A length in points (a page's box) as it travels, exactly; and read back: a positive decimal
// number, nothing for any other text.
std::string PointsText(double points);
std::optional<double> PointsFrom(const std::string& text);

// The message's bytes as they travel.
std::string Encoded(const Message& message);
// Writes the whole message; false when the other side is gone.
bool WriteMessage(int fd, const Message& message);
// Writes all the bytes to a socket or a pipe; false when the other side is gone.
bool WriteAll(int fd, const std::string& bytes);
// Reads one whole message; nothing at the end of the stream or for a malformed one.
std::optional<Message> ReadMessage(int fd);

}  // namespace rastelle::render
