// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererDocuments.h"

#include <charconv>
#include <cmath>

#include "base/Errors.h"
#include "protocol/RenderLimits.h"
#include "sys/PathParts.h"

namespace rastelle {

int RendererDocuments::pageCount(const std::string& pdf, const std::string& password) {
  return pool_->open(pump_, pdf, password).pages;
}

namespace {

double PointsIn(const std::string& text) {
  double points = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), points);
  if (error != std::errc{} || end != text.data() + text.size() || !(points > 0) || !std::isfinite(points))
    Raise(Err::InternalError, "The page renderer gave no page size");
  return points;
}

}  // namespace

std::pair<double, double> RendererDocuments::pageSize(const std::string& pdf, const std::string& password, int page,
                                                      PageBox box) {
  const RendererPool::OpenDocument open = pool_->open(pump_, pdf, password);
  const std::string boxName = PageBoxText(box == PageBox::AsDrawn ? PageBox::Crop : box);
  // The crop and media boxes come first, then the box asked for.
  const render::Message answer =
      open.renderer->ask({"size", std::to_string(page), boxName}, PageTimeLimit(), NameOf(pdf));
  if (answer.size() != 7) Raise(Err::InternalError, "The page renderer gave no page size");
  return {PointsIn(answer[5]), PointsIn(answer[6])};
}

}  // namespace rastelle
