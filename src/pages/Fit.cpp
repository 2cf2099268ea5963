// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Errors.h"
#include "pages/Depths.h"
#include "pages/Turns.h"

namespace rastelle {

namespace {

// What one new pixel along an axis takes from the old ones: `count` weights from `first` on.
struct Taps {
  int first = 0;
  int count = 0;
  std::vector<float> weights;
};

// Shrinking: each new pixel covers `scale` old ones, partly at either end. Growing: each is
// taken between the two old pixels whose centres lie around its own.
std::vector<Taps> TapsFor(int from, int to) {
  // The first tap never moves back as i grows, so Fitted can drop rows it has passed.
  std::vector<Taps> taps(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    Taps& t = taps[static_cast<std::size_t>(i)];
    // From 10 to 4 the scale is 2.5. Pixel 1 spans 2.5 to 5.0, taking old pixels 2, 3 and 4 with
    // weights 0.2, 0.4 and 0.4. A scale of exactly 1 lands here too, with one weight of 1.
    if (scale >= 1) {
      const double start = i * scale, end = start + scale;
      t.first = static_cast<int>(start);
      // Capped at the last old pixel, so rounding in `end` never reads past the row.
      const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
      for (int k = t.first; k <= last; ++k) {
        const double covered = std::min<double>(end, k + 1) - std::max<double>(start, k);
        t.weights.push_back(static_cast<float>(covered / scale));
      }
    } else {
      // From 2 to 4, pixel 1 centres at 0.25 and takes 0.75 of old pixel 0 and 0.25 of pixel 1.
      // Pixel 3 clamps to 1.0 and takes old pixel 1 alone, because there is no pixel 2.
      const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
      t.first = static_cast<int>(centre);
      const double share = centre - t.first;
      t.weights.push_back(static_cast<float>(1 - share));
      if (t.first + 1 < from) t.weights.push_back(static_cast<float>(share));
    }
    t.count = static_cast<int>(t.weights.size());
  }
  return taps;
}

// The page as rows of floats from the top down, `channels` to a pixel: grey, or blue, green,
// red (and alpha, the colours multiplied by it).
class SourceRows {
 public:
  // Holds a reference, so the page must outlive these rows.
  SourceRows(const Bitmap& page, int channels) : page_(page), channels_(channels) {}
  int channels() const { return channels_; }
  void read(int y, float* out) const {
    // Row y from the top sits at height - 1 - y in the bottom-up block.
    const std::uint8_t* in = page_.pixels + page_.stride * static_cast<std::size_t>(page_.height - 1 - y);
    const int w = page_.width;
    if (page_.bits == 1) {
      for (int x = 0; x < w; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7)) & 1) ? 255.f : 0.f;
    } else if (page_.bits == 32) {
      // With the colours multiplied by alpha, a transparent pixel adds no colour to the weighted
      // sums.
      for (int x = 0; x < w; ++x) {
        const float alpha = in[4 * x + 3];
        for (int c = 0; c < 3; ++c) out[4 * x + c] = in[4 * x + c] * alpha / 255.f;
        out[4 * x + 3] = alpha;
      }
    } else {
      for (int i = 0; i < w * channels_; ++i) out[i] = in[i];
    }
  }

 private:
  const Bitmap& page_;
  int channels_;
};

// Rounds to the nearest level and clamps the result to 0 to 255.
std::uint8_t Byte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

void WriteRow(const float* row, int width, int bits, std::uint8_t* out) {
  // Bits are only set, never cleared, so this relies on the zero-filled block MakePage gives.
  if (bits == 1) {
    for (int x = 0; x < width; ++x)
      if (row[x] >= 127.5f) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  } else if (bits == 32) {
    for (int x = 0; x < width; ++x) {
      const float alpha = row[4 * x + 3];
      // Divides the colours by alpha again; where alpha is 0 they are written as 0.
      for (int c = 0; c < 3; ++c) out[4 * x + c] = alpha > 0 ? Byte(row[4 * x + c] * 255.f / alpha) : 0;
      out[4 * x + 3] = Byte(alpha);
    }
  } else {
    for (int i = 0; i < width * (bits / 8); ++i) out[i] = Byte(row[i]);
  }
}

}  // namespace

// A size that is not positive, or is not a number, gets the whole box. Otherwise the
// cross-multiplied ratios choose the side to fill. A 2000x1000 page in an 800x800 box gives
// 800x400. The other side rounds half up and is at least 1.
std::pair<int, int> FittedSize(double width, double height, int boxWidth, int boxHeight) {
  if (!(width > 0) || !(height > 0)) return {boxWidth, boxHeight};
  const auto share = [](double length) { return std::max(1, static_cast<int>(std::floor(length + 0.5))); };
  if (width * boxHeight >= height * boxWidth) return {boxWidth, std::min(boxHeight, share(height * boxWidth / width))};
  return {std::min(boxWidth, share(width * boxHeight / height)), boxHeight};
}

Bitmap Fitted(const Bitmap& page, int width, int height) {
  if (width < 1 || height < 1) Raise(Err::InvalidCall);
  // The target size is checked before this return, so an empty target raises even when it matches
  // the page.
  if (width == page.width && height == page.height) return page;
  if (!page.pixels || (page.bits != 1 && page.bits != 8 && page.bits != 24 && page.bits != 32)) Raise(Err::InvalidCall);
  const int channels = page.bits == 1 ? 1 : page.bits / 8;
  // The resolution scales with the width: a 300-dpi page 2000 wide, made 1000 wide, becomes 150. A
  // known resolution stays at least 1.
  const int dpi = page.dotsPerInch == 0 ? 0
                                         : std::max(1, static_cast<int>(std::lround(static_cast<double>(page.dotsPerInch) *
                                                                                      width / page.width)));
  NewPage made = MakePage(width, height, page.bits, dpi);
  const std::vector<Taps> across = TapsFor(page.width, width), down = TapsFor(page.height, height);
  const SourceRows source(page, channels);
  // Rows taken across as they are needed; the rows below take over the last ones made.
  std::vector<float> in(static_cast<std::size_t>(page.width) * channels);
  // A window of source rows already resampled across; `firstMade` is the source row index of its
  // front.
  std::vector<std::vector<float>> made_rows;
  int firstMade = 0;
  auto acrossRow = [&](int y) -> const std::vector<float>& {
    // Rows are made in order up to y, each read and resampled once.
    while (firstMade + static_cast<int>(made_rows.size()) <= y) {
      const int next = firstMade + static_cast<int>(made_rows.size());
      source.read(next, in.data());
      std::vector<float> row(static_cast<std::size_t>(width) * channels, 0.f);
      for (int x = 0; x < width; ++x) {
        const Taps& t = across[static_cast<std::size_t>(x)];
        for (int k = 0; k < t.count; ++k)
          for (int c = 0; c < channels; ++c)
            row[static_cast<std::size_t>(x * channels + c)] +=
                t.weights[static_cast<std::size_t>(k)] * in[static_cast<std::size_t>((t.first + k) * channels + c)];
      }
      made_rows.push_back(std::move(row));
    }
    return made_rows[static_cast<std::size_t>(y - firstMade)];
  };
  std::vector<float> out(static_cast<std::size_t>(width) * channels);
  for (int y = 0; y < height; ++y) {
    const Taps& t = down[static_cast<std::size_t>(y)];
    // Rows above this one's first are never taken again.
    while (firstMade < t.first && !made_rows.empty()) {
      made_rows.erase(made_rows.begin());
      ++firstMade;
    }
    // When shrinking has dropped the whole window, it restarts at this tap, and the rows skipped
    // in between are never made.
    if (made_rows.empty()) firstMade = t.first;
    std::fill(out.begin(), out.end(), 0.f);
    for (int k = 0; k < t.count; ++k) {
      const std::vector<float>& row = acrossRow(t.first + k);
      const float weight = t.weights[static_cast<std::size_t>(k)];
      for (std::size_t i = 0; i < out.size(); ++i) out[i] += weight * row[i];
    }
    // Each output row goes at its bottom-up place in the new block.
    WriteRow(out.data(), width, page.bits, made.pixels + made.page.stride * static_cast<std::size_t>(height - 1 - y));
  }
  return made.page;
}

Bitmap Shaped(const Bitmap& page, const PageShape& shape) {
  // When `fits()` is false the page is only turned.
  if (!shape.fits()) return Turned(page, shape.turn);
  // The page is fitted before it is turned, so a quarter turn fits it to the box with width and
  // height exchanged.
  const bool across = shape.turn == 90 || shape.turn == 270;
  const int boxWidth = across ? shape.boxHeight : shape.boxWidth, boxHeight = across ? shape.boxWidth : shape.boxHeight;
  const auto [width, height] = FittedSize(page.width, page.height, boxWidth, boxHeight);
  return Turned(Fitted(page, width, height), shape.turn);
}

}  // namespace rastelle
