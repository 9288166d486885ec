#pragma once

#include "base/error.h"
#include "text/paste.h"

namespace tarnwick::text::paste {

// Keeps a PasteError inside the AppError made from it.
struct PasteErrorCause final : tarnwick::error::ErrorCause {
  explicit PasteErrorCause(PasteError error) : error(std::move(error)) {}
  PasteError error;
};

// The AppError of kind Paste that displays as `error` does and keeps it.
tarnwick::error::AppError to_app_error(PasteError error);
// The PasteError an AppError was made from; none for any other AppError.
const PasteError* paste_error_of(const tarnwick::error::AppError& error);

}  // namespace tarnwick::text::paste
