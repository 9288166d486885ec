/*
 * Checks that the context builder runs on a separate thread with an 8 MiB stack. Two failures are
 * covered: a thread that cannot start and a builder that throws. Each comes back as an error, and
 * report_context_failure prints it as one line on standard error and returns exit code 101.
 */
#include "config/context_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "config/inner.h"

namespace tarnwick::config {
namespace {

// Has pthread_create's shape but starts nothing and returns EAGAIN, so the builder can never run.
int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(ContextThreadTest, ContextIsBuiltOnItsOwnThreadWithAnEightMebibyteStack) {
  const pthread_t caller = pthread_self();
  bool other_thread = false;
  std::size_t stack_size = 0;
  auto context = build_context_on_thread([&] {
    other_thread = pthread_equal(pthread_self(), caller) == 0;
    pthread_attr_t attributes;
    // If the attributes cannot be read, stack_size stays 0 and the size check fails.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack_size);
      pthread_attr_destroy(&attributes);
    }
    return inner();
  });
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(stack_size, 8u * 1024 * 1024);
  EXPECT_EQ(context->identifier, "com.brisendal.tarnwick");
}

TEST(ContextThreadTest, ThreadThatCannotStartEndsStartUpWithItsLineAndCode101) {
  bool built = false;
  auto context = build_context_on_thread_for_testing(
      [&] {
        built = true;
        return inner();
      },
      refuse_thread);
  ASSERT_FALSE(context);
  EXPECT_FALSE(built);
  ::testing::internal::CaptureStderr();
  const int code = report_context_failure(context.error());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "unable to create thread with 8MiB stack\n");
  EXPECT_EQ(code, 101);
}

TEST(ContextThreadTest, AbnormalEndOfTheBuildIsOneLineAndCode101) {
  // The exception is thrown on the builder's thread and must come back here as an error whose
  // message follows the fixed prefix checked below.
  auto context = build_context_on_thread(
      []() -> shell::AppConfig { throw std::logic_error("invalid version: 0.5"); });
  ASSERT_FALSE(context);
  ::testing::internal::CaptureStderr();
  const int code = report_context_failure(context.error());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to create the generated context: invalid version: 0.5\n");
  EXPECT_EQ(code, 101);
}

}  // namespace
}  // namespace tarnwick::config
