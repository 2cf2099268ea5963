// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererDocuments.h"

#include "base/Errors.h"
#include "protocol/RenderLimits.h"
#include "protocol/RenderProtocol.h"
#include "sys/PathParts.h"

namespace rastelle {

// The renderer holding the document is dropped at the end of this statement, so it goes straight
// back to the pool, where it is sent a close.
int RendererDocuments::pageCount(const std::string& pdf, const std::string& password) {
  return pool_->open(pump_, pdf, password).pages;
}

std::pair<double, double> RendererDocuments::pageSize(const std::string& pdf, const std::string& password, int page,
                                                      PageBox box) {
  const RendererPool::OpenDocument open = pool_->open(pump_, pdf, password);
  // A drawer's own box is asked as the crop box. Either way a named box makes the answer seven
  // fields: ok, crop width and height, media width and height, then the box asked.
  const std::string boxName = PageBoxText(box == PageBox::AsDrawn ? PageBox::Crop : box);
  // The crop and media boxes come first, then the box asked for.
  const render::Message answer =
      open.renderer->ask({"size", std::to_string(page), boxName}, PageTimeLimit(), NameOf(pdf));
  // An answer of any other length, or with points that cannot be read, is an internal error rather
  // than a refused answer, since `ask` has already accepted it as ok.
  const auto width = answer.size() == 7 ? render::PointsFrom(answer[5]) : std::nullopt;
  const auto height = answer.size() == 7 ? render::PointsFrom(answer[6]) : std::nullopt;
  if (!width || !height) Raise(Err::InternalError, "The page renderer gave no page size");
  return {*width, *height};
}

std::vector<std::string> RendererDocuments::absentBoxes(const std::string& pdf, const std::string& password,
                                                       PageBox box) {
  const RendererPool::OpenDocument open = pool_->open(pump_, pdf, password);
  const render::Message answer =
      open.renderer->ask({"boxes", PageBoxText(box == PageBox::AsDrawn ? PageBox::Crop : box)}, PageTimeLimit(),
                         NameOf(pdf));
  // The leading ok is dropped, so what is left names the absent boxes; an empty answer gives an
  // empty list.
  return {answer.begin() + (answer.empty() ? 0 : 1), answer.end()};
}

}  // namespace rastelle
