#include <gtest/gtest.h>

#include <fstream>

#include "sample_data.hpp"
#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/workspace.hpp"
#include "temp_dir.hpp"

namespace tickwell::storage {
namespace {

using test::sample_workspace;
using test::TestContext;

TEST(LoadData, FreshDatabaseStoresTheInitialWorkspaceOnce) {
  TestContext t;
  auto first = load_data(t.context, sample_workspace());
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, sample_workspace());
  EXPECT_EQ(read_meta(t.context, "initialized"), "1");

  // Initialised now: a different initial workspace, even an empty one, is ignored.
  for (const AppData& other : {AppData{}, AppData{.projects = {{"p", "Other", "", "", "#000000", "t"}}, .tasks = {}, .notes = {}}}) {
    auto later = load_data(t.context, other);
    ASSERT_TRUE(later.has_value()) << later.error();
    EXPECT_EQ(*later, sample_workspace());
  }
}

TEST(LoadData, FreshDatabaseWithoutInitialDataBecomesEmptyForGood) {
  TestContext t;
  auto first = load_data(t.context, std::nullopt);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, AppData{});
  EXPECT_EQ(read_meta(t.context, "initialized"), "1");

  auto later = load_data(t.context, sample_workspace());
  ASSERT_TRUE(later.has_value()) << later.error();
  EXPECT_EQ(*later, AppData{});
}

TEST(LoadData, InvalidInitialWorkspaceFailsAndLeavesTheDatabaseFresh) {
  TestContext t;
  AppData broken = sample_workspace();
  broken.notes[0].project_id = "gone";
  auto loaded = load_data(t.context, broken);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "Could not save a project note: FOREIGN KEY constraint failed (in note 'note-2' \"Agenda\")");
  EXPECT_EQ(read_meta(t.context, "initialized"), std::nullopt);

  auto retried = load_data(t.context, sample_workspace());
  ASSERT_TRUE(retried.has_value()) << retried.error();
  EXPECT_EQ(*retried, sample_workspace());
}

TEST(SaveData, StoresTheWorkspaceAndKeepsItWhenASaveFails) {
  TestContext t;
  ASSERT_TRUE(save_data(t.context, sample_workspace()).has_value());
  EXPECT_EQ(load_data(t.context, AppData{}).value(), sample_workspace());

  AppData broken = sample_workspace();
  broken.tasks[0].project_id = "missing";
  auto saved = save_data(t.context, broken);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "Could not save task 'Water plants': FOREIGN KEY constraint failed (in task 'task-3')");
  EXPECT_EQ(load_data(t.context, std::nullopt).value(), sample_workspace());
}

TEST(Metadata, NoneForMissingKeysAndEmptyTextKept) {
  TestContext t;
  EXPECT_EQ(read_meta(t.context, "sync_folder"), std::nullopt);
  ASSERT_TRUE(write_meta(t.context, "sync_folder", "").has_value());
  EXPECT_EQ(read_meta(t.context, "sync_folder"), std::optional<std::string>(""));
  ASSERT_TRUE(write_meta(t.context, "sync_folder", "/home/me/Sync").has_value());
  EXPECT_EQ(read_meta(t.context, "sync_folder"), "/home/me/Sync");
  EXPECT_EQ(read_meta(t.context, "sync_last_seen"), std::nullopt);
}

TEST(StorageOpenFailure, EveryOperationReportsOrSwallowsIt) {
  TestContext t;
  std::ofstream(t.data_dir()) << "a file where the data directory should be";
  const std::string lead = "Could not create the application data directory: ";

  auto loaded = load_data(t.context, sample_workspace());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().starts_with(lead)) << loaded.error();

  auto saved = save_data(t.context, sample_workspace());
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().starts_with(lead)) << saved.error();

  auto written = write_meta(t.context, "sync_folder", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().starts_with(lead)) << written.error();

  EXPECT_EQ(read_meta(t.context, "initialized"), std::nullopt);
}

TEST(LoadData, BrokenMetadataTableFailsTheInitialisedTest) {
  TestContext t;
  {
    auto db = open_database(t.context);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(execute_sql(db->get(), "DROP TABLE metadata; CREATE VIEW metadata AS SELECT 1 AS x")
                    .has_value());
  }
  // The schema script keeps the view (IF NOT EXISTS), so the test query fails.
  auto loaded = load_data(t.context, std::nullopt);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "Could not inspect the Tickwell database: no such column: key");
}

}  // namespace
}  // namespace tickwell::storage
