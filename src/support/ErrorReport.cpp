// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ErrorReport.h"

#include <new>

#include "base/Errors.h"
#include "platform/Ui.h"

namespace rastelle {

std::string ErrorReportText(const std::string& description, std::string_view location, int line) {
  std::string text = description;
  text += "\r\nin ";
  text += location;
  text += " at line ";
  text += std::to_string(line);
  text += "\r\rPlease email screenshot of this message to ";
  text += kSupportAddress;
  return text;
}

void ShowErrorReport(Context& ctx, const Failure& failure, std::string_view location, int line) {
  // A set reportSink takes the report in place of the box.
  if (ctx.reportSink) return ctx.reportSink(failure, location, line);
  ctx.sys.ui.messageBox(ErrorReportText(failure.description, location, line), MsgButtons::OK,
                        MsgIcon::Exclamation, kErrorReportTitle);
}

// Uses `throw;` to rethrow the active exception, so this must only be called inside a catch block.
// bad_alloc is caught before std::exception, which it derives from.
Failure CurrentFailure() {
  try {
    throw;
  } catch (const Failure& f) {
    return f;
  } catch (const std::bad_alloc&) {
    return MakeFailure(Err::OutOfMemory);
  } catch (const std::exception& e) {
    return MakeFailure(Err::InternalError, e.what());
  } catch (...) {
    return MakeFailure(Err::InternalError);
  }
}

void Guard::report(int line) {
  Failure failure = CurrentFailure();
  ShowErrorReport(ctx_, failure, location_, line);
  // Clearing ctx.err keeps a failure recorded before the report from surviving it.
  ctx_.err.clear();
}

}  // namespace rastelle
