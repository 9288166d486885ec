#pragma once

#include <stop_token>
#include <utility>

namespace tarnwick::runtime {

// A stop token that is stopped as soon as either of two others is: for a wait that ends when its
// owner stops it or when the app shuts down, whichever comes first. Neither copyable nor movable,
// since its callbacks point at it; thread-safe as std::stop_source is.
class EitherStop {
 public:
  EitherStop(std::stop_token first, std::stop_token second)
      : on_first_(std::move(first), Forward{source_}),
        on_second_(std::move(second), Forward{source_}) {}
  EitherStop(const EitherStop&) = delete;
  EitherStop& operator=(const EitherStop&) = delete;

  std::stop_token token() const { return source_.get_token(); }

 private:
  struct Forward {
    std::stop_source& source;
    void operator()() const { source.request_stop(); }
  };

  std::stop_source source_;  // first: the callbacks below may stop it as they are made
  std::stop_callback<Forward> on_first_;
  std::stop_callback<Forward> on_second_;
};

}  // namespace tarnwick::runtime
