/*
 * Derives the session bus names from the identifier: org.example.my-app ends up with the object
 * path /org/example/my_app/SingleInstance.
 */
#include "single_instance.hpp"

namespace tickwell {

std::string instance_bus_name(std::string_view identifier) { return std::string(identifier) + ".SingleInstance"; }

std::string instance_object_path(std::string_view bus_name) {
  std::string path = "/";
  for (const char c : bus_name) path += c == '.' ? '/' : c == '-' ? '_' : c;
  return path;
}

}  // namespace tickwell
