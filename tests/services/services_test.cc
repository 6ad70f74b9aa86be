/*
 * Checks that Services::StartLogs starts the databank, interface and STATUS logs one by one, so
 * that a failure starting one is handed to the callback and leaves only that log off while the
 * other two still start.
 */
#include "services/services.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

TEST(Services, StartLogsStartsEachLogOnItsOwn) {
  // The databank's rename fails: its log stays off, the other two start.
  TestEnv env;
  env.WriteFile("C:\\Prog\\Database_IO.log", "this run\r\n");
  env.WriteFile("C:\\Prog\\STATUS.log", "this run\r\n");
  Services services(env);
  // Failing only the first rename hits the databank log, as the expectations show, so the callback
  // should see exactly one kAccessDenied.
  env.FailAt(FileOp::kRename, 1, ErrorKind::kAccessDenied);
  std::vector<ErrorKind> failures;
  services.StartLogs([&](const Error& e) { failures.push_back(e.kind()); });
  EXPECT_EQ(failures, std::vector<ErrorKind>{ErrorKind::kAccessDenied});
  EXPECT_FALSE(services.databank().DatabankLogging());
  EXPECT_TRUE(services.interface_files().InterfaceLogging());
  EXPECT_TRUE(services.status().StatusLogging());
  EXPECT_FALSE(env.Exists("C:\\Prog\\STATUS.log"));
}

}  // namespace
}  // namespace kav::testing
