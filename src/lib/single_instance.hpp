// The single-instance guard's names on the session bus, made from the
// application identifier.
#pragma once

#include <string>
#include <string_view>

namespace tickwell {

inline constexpr std::string_view kInstanceInterface = "org.SingleInstance.DBus";
inline constexpr std::string_view kInstanceMethod = "ExecuteCallback";

// The identifier followed by ".SingleInstance".
std::string instance_bus_name(std::string_view identifier);

// "/" and the bus name with every "." turned into "/" and every "-" into "_".
std::string instance_object_path(std::string_view bus_name);

}  // namespace tickwell
