// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OutputSettings.h"

#include <functional>
#include <optional>

#include "output/NameTemplate.h"
#include "output/PageRange.h"
#include "platform/SettingsStore.h"
#include "support/Settings.h"

namespace rastelle {

namespace {

// A key's value read into the choices (false: it makes no sense) and written from them.
struct OutputKey {
  // The key's name under the output section.
  const char* name;
  // Returns false when the text does not parse; the caller then records the key and value as a
  // problem.
  std::function<bool(OutputChoices&, const std::string&)> read;
  std::function<std::string(const OutputChoices&)> text;
};

// Assigns only a present value and reports whether it was present, so text that does not parse
// leaves the member unchanged.
template <class T, class Member>
bool Into(Member& member, const std::optional<T>& value) {
  if (value) member = *value;
  return value.has_value();
}

// An empty range or template means none and is valid; any other text must parse.
bool ValidRange(const std::string& text) {
  std::string error;
  return text.empty() || PageRange::Parse(text, error).has_value();
}

bool ValidTemplate(const std::string& text) {
  std::string error;
  return text.empty() || NameTemplate::Parse(text, error).has_value();
}

// Built once. Reading and writing both walk the keys in this order.
const std::vector<OutputKey>& OutputKeys() {
  static const std::vector<OutputKey> keys = {
      {"Format", [](OutputChoices& c, const std::string& v) { return Into(c.page.format, FormatFromText(v)); },
       [](const OutputChoices& c) { return FormatText(c.page.format); }},
      {"Depth", [](OutputChoices& c, const std::string& v) { return Into(c.page.depth, DepthFromText(v)); },
       [](const OutputChoices& c) { return DepthText(c.page.depth); }},
      {"Threshold",
       [](OutputChoices& c, const std::string& v) {
         // A switch that does not parse leaves the previous one-bit method unchanged.
         const std::optional<bool> on = SwitchFromText(v);
         if (on) c.page.oneBit = *on ? OneBit::Threshold : OneBit::Dither;
         return on.has_value();
       },
       [](const OutputChoices& c) { return SwitchText(c.page.oneBit == OneBit::Threshold); }},
      {"Lossless", [](OutputChoices& c, const std::string& v) { return Into(c.lossless, SwitchFromText(v)); },
       [](const OutputChoices& c) { return SwitchText(c.lossless); }},
      {"Smooth", [](OutputChoices& c, const std::string& v) { return Into(c.smooth, SwitchFromText(v)); },
       [](const OutputChoices& c) { return SwitchText(c.smooth); }},
      {"Resolution", [](OutputChoices& c, const std::string& v) { return Into(c.resolution, ResolutionFromText(v)); },
       [](const OutputChoices& c) { return c.resolution ? std::to_string(c.resolution) : std::string(); }},
      {"Size", [](OutputChoices& c, const std::string& v) { return Into(c.fit, FitFromText(v)); },
       [](const OutputChoices& c) { return FitText(c.fit); }},
      {"Box", [](OutputChoices& c, const std::string& v) { return Into(c.look.box, PageBoxFromText(v)); },
       [](const OutputChoices& c) { return PageBoxText(c.look.box); }},
      {"Transparent",
       [](OutputChoices& c, const std::string& v) { return Into(c.look.transparent, SwitchFromText(v)); },
       [](const OutputChoices& c) { return SwitchText(c.look.transparent); }},
      {"PageRange",
       [](OutputChoices& c, const std::string& v) { return ValidRange(v) && (c.pageRange = v, true); },
       [](const OutputChoices& c) { return c.pageRange; }},
      {"NameTemplate",
       [](OutputChoices& c, const std::string& v) { return ValidTemplate(v) && (c.nameTemplate = v, true); },
       [](const OutputChoices& c) { return c.nameTemplate; }},
      {"Existing", [](OutputChoices& c, const std::string& v) { return Into(c.existing, ExistingFromText(v)); },
       [](const OutputChoices& c) { return ExistingText(c.existing); }},
      {"MirrorFolders",
       [](OutputChoices& c, const std::string& v) { return Into(c.mirrorFolders, SwitchFromText(v)); },
       [](const OutputChoices& c) { return SwitchText(c.mirrorFolders); }},
      {"Multipage", [](OutputChoices& c, const std::string& v) { return Into(c.multipage, SwitchFromText(v)); },
       [](const OutputChoices& c) { return SwitchText(c.multipage); }},
  };
  return keys;
}

}  // namespace

// Starts from the defaults. A missing key reads back as kAbsent; it is skipped, as is an empty
// value, so the default stays. A value that does not parse is reported as "Name: value" and its
// default is kept.
OutputChoices LoadOutputChoices(Context& ctx, std::vector<std::string>& problems) {
  OutputChoices choices;
  static const std::string kAbsent(1, '\0');
  for (const OutputKey& key : OutputKeys()) {
    const std::string value = ctx.sys.store.read(kSettingsApp, kOutputSection, key.name, kAbsent);
    if (value == kAbsent || value.empty()) continue;
    // Each key is read into a copy, so choices changes only when the read succeeds.
    OutputChoices read = choices;
    if (key.read(read, value))
      choices = read;
    else
      problems.push_back(std::string(key.name) + ": " + value);
  }
  // Choices that cannot go together fall back as a whole: half of them would surprise more.
  if (const std::string conflict = ConflictIn(choices); !conflict.empty()) {
    problems.push_back(conflict);
    // Even keys that read well fall back to their defaults here.
    choices = {};
  }
  return choices;
}

void SaveOutputChoices(Context& ctx, const OutputChoices& choices) {
  // Every key is written, including empty text for a default choice. An empty value is skipped on
  // load, so that choice comes back as its default.
  for (const OutputKey& key : OutputKeys()) ctx.sys.store.write(kSettingsApp, kOutputSection, key.name, key.text(choices));
}

}  // namespace rastelle
