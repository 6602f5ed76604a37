// How error texts name one record of the workspace, so that a refused save or
// a refused file says which project, task or note stopped it.
#pragma once

#include <string>
#include <string_view>

#include "records.hpp"

namespace tickwell::storage {

// task 'task-1-abc' "Buy milk": the kind, the id in single quotes and,
// when there is one, the title (a project's name) in double quotes, cut to
// 40 characters. Either text may be empty; an empty id is left out.
std::string record_name(std::string_view kind, std::string_view id, std::string_view title);

// The same for a record as the core holds it. `with_title` false leaves the
// title out where the text already shows it.
std::string record_name(const Project& project, bool with_title = true);
std::string record_name(const Task& task, bool with_title = true);
std::string record_name(const Note& note, bool with_title = true);

// The record kind of a workspace list ("projects" gives "project"), or empty
// for any other name.
std::string_view record_kind_of_list(std::string_view list);

}  // namespace tickwell::storage
