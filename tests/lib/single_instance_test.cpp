// The guard's names on the session bus.
#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "lib/single_instance.hpp"

namespace tickwell {
namespace {

TEST(SingleInstanceNames, FollowTheIdentifier) {
  const std::string name = instance_bus_name(config::kIdentity.identifier);
  EXPECT_EQ(name, "com.brindleway.tickwell.SingleInstance");
  EXPECT_EQ(instance_object_path(name), "/com/brindleway/tickwell/SingleInstance");
  EXPECT_EQ(instance_object_path("org.my-app.x"), "/org/my_app/x");
}

}  // namespace
}  // namespace tickwell
