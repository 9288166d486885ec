/*
 * Turns a PasteError into an AppError of kind Paste that shows the same text and keeps the
 * PasteError as a shared cause, which paste_error_of recovers by dynamic_cast.
 */
#include "text/paste_app_error.h"

#include <memory>
#include <utility>

namespace tarnwick::text::paste {

tarnwick::error::AppError to_app_error(PasteError error) {
  // The text is taken before `error` is moved into the cause.
  auto message = error.display();
  return tarnwick::error::AppError::paste(
      std::move(message), std::make_shared<const PasteErrorCause>(std::move(error)));
}

const PasteError* paste_error_of(const tarnwick::error::AppError& error) {
  const auto* cause = dynamic_cast<const PasteErrorCause*>(error.cause());
  return cause ? &cause->error : nullptr;
}

}  // namespace tarnwick::text::paste
