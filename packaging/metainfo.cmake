# Writes the AppStream metainfo from its template. The homepage and the
# screenshots live on the maker's web site, so a build without a site address
# lists neither rather than pointing at a made-up one.
#   cmake -D TEMPLATE=… -D OUTPUT=… -D SITE=https://… -P metainfo.cmake
# or include() it with the same variables set.

# The screenshots a release publishes under {site}/screenshots/, made by the
# end-to-end suites (scripts/site-screenshots.sh copies them there).
set(METAINFO_SCREENSHOTS
    "task-list|The task list of a project"
    "project-notes|A project's notes"
    "data-and-updates|Data and updates: backups, export, import and the sync folder")

string(REGEX REPLACE "/+$" "" metainfo_site "${SITE}")
set(METAINFO_SITE_LINKS "")
if(NOT metainfo_site STREQUAL "")
  string(APPEND METAINFO_SITE_LINKS "  <url type=\"homepage\">${metainfo_site}/</url>\n")
  string(APPEND METAINFO_SITE_LINKS "  <screenshots>\n")
  set(kind " type=\"default\"")
  foreach(entry IN LISTS METAINFO_SCREENSHOTS)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 caption)
    string(APPEND METAINFO_SITE_LINKS
           "    <screenshot${kind}>\n"
           "      <caption>${caption}</caption>\n"
           "      <image type=\"source\">${metainfo_site}/screenshots/${name}.png</image>\n"
           "    </screenshot>\n")
    set(kind "")
  endforeach()
  string(APPEND METAINFO_SITE_LINKS "  </screenshots>\n")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
