#include "platform/error.h"

#include <gtest/gtest.h>

#include <optional>

namespace kav {
namespace {

Error Failure(ErrorKind kind) { return Error(kind, "C:\\Prog\\x: failed"); }

// A missing file is an answer: the step's value, nothing for kFileNotFound,
// and every other error passes unchanged.
TEST(UnlessFileNotFoundTest, AMissingFileIsNothingAndEveryOtherErrorPasses) {
  EXPECT_EQ(UnlessFileNotFound([] { return 7; }), std::optional<int>(7));
  // A value that is itself empty is told from a missing file.
  const std::optional<int*> null = UnlessFileNotFound([]() -> int* { return nullptr; });
  ASSERT_TRUE(null.has_value());
  EXPECT_EQ(*null, nullptr);
  EXPECT_EQ(UnlessFileNotFound([]() -> int { throw Failure(ErrorKind::kFileNotFound); }),
            std::nullopt);
  for (const ErrorKind kind :
       {ErrorKind::kPathNotFound, ErrorKind::kAccessDenied, ErrorKind::kInvalidArgument,
        ErrorKind::kOverflow, ErrorKind::kIoError, ErrorKind::kTimeout,
        ErrorKind::kFileExists}) {
    try {
      UnlessFileNotFound([&]() -> int { throw Failure(kind); });
      ADD_FAILURE() << ErrorKindName(kind) << " was swallowed";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), kind);
    }
  }
}

TEST(UnlessFileNotFoundTest, AStepWithoutValueTellsWhetherItRanToItsEnd) {
  int ends = 0;
  EXPECT_TRUE(UnlessFileNotFound([&] { ++ends; }));
  EXPECT_FALSE(UnlessFileNotFound([&] {
    if (ends == 1) throw Failure(ErrorKind::kFileNotFound);
    ++ends;
  }));
  EXPECT_EQ(ends, 1);
  EXPECT_THROW(UnlessFileNotFound([] { throw Failure(ErrorKind::kAccessDenied); }), Error);
}

}  // namespace
}  // namespace kav
