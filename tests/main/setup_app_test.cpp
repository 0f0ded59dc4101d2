/*
 * Checks the start-up steps that pick a profile folder and open the vault database under it. A
 * failed step returns a StartupFailure carrying a message and the source position of the step that
 * failed. startup_report turns that failure into the text shown to the user, with the position
 * made relative to the repository.
 */
#include "main/setup_app.hpp"
#include "main/startup_failure.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace brindlex::app {
namespace {

using testing::TempDir;

// Reads the connection's journal mode through sqlite3_exec. The callback copies the first column
// of the one row returned, and a null value becomes an empty string.
std::string journal_mode(const database::Database& db) {
    std::string mode;
    sqlite3_exec(
        db.handle(), "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
            return 0;
        },
        &mode, nullptr);
    return mode;
}

TEST(ChooseProfileFolder, HomeThenTheAccountThenTheCurrentFolder) {
    EXPECT_EQ(choose_profile_folder("/home/ana", "/home/other"), "/home/ana");
    EXPECT_EQ(choose_profile_folder(std::nullopt, "/home/ana"), "/home/ana");
    // An empty home value counts as unset, so the account's folder is used. "." is the last choice
    // when both are missing or empty.
    EXPECT_EQ(choose_profile_folder("", "/home/ana"), "/home/ana");
    EXPECT_EQ(choose_profile_folder(std::nullopt, std::nullopt), ".");
    EXPECT_EQ(choose_profile_folder("", ""), ".");
}

// Opening creates every missing folder down to .brindlex, creates vault.db there and switches the
// database to write-ahead logging.
TEST(OpenVaultDatabase, CreatesTheFolderAndAVaultInWalMode) {
    TempDir dir;
    const auto profile = dir.path() / "perfil" / "anidado"; // missing parents are made too
    auto db = open_vault_database(profile);
    ASSERT_TRUE(db.has_value()) << db.error().message;
    EXPECT_TRUE(std::filesystem::is_directory(profile / ".brindlex"));
    EXPECT_TRUE(std::filesystem::is_regular_file(profile / ".brindlex" / "vault.db"));
    EXPECT_EQ(journal_mode(*db), "wal");
}

TEST(OpenVaultDatabase, ReusesAnExistingFolderAndVault) {
    TempDir dir;
    {
        // The scope closes this connection before the second open, so the table must have been
        // kept on disk.
        auto first = open_vault_database(dir.path());
        ASSERT_TRUE(first.has_value());
        ASSERT_EQ(sqlite3_exec(first->handle(), "CREATE TABLE marker(x)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    auto second = open_vault_database(dir.path());
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_EQ(sqlite3_exec(second->handle(), "SELECT x FROM marker", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST(OpenVaultDatabase, AFileNamedLikeTheFolder) {
    TempDir dir;
    std::ofstream(dir.path() / ".brindlex") << "not a folder";
    auto db = open_vault_database(dir.path());
    ASSERT_FALSE(db.has_value());
    EXPECT_TRUE(db.error().message.starts_with("No se pudo crear la carpeta del vault: "))
        << db.error().message;
    // The message must carry a cause after its fixed prefix, not only the prefix.
    EXPECT_GT(db.error().message.size(), std::string_view("No se pudo crear la carpeta del vault: ").size());
    // where is the source position recorded by the failing step, reduced to its
    // repository-relative path.
    EXPECT_EQ(repo_relative_path(db.error().where.file_name()), "src/main/setup_app.cpp");
}

TEST(OpenVaultDatabase, AVaultThatIsNotADatabase) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / ".brindlex");
    std::ofstream(dir.path() / ".brindlex" / "vault.db") << std::string(4096, 'x');
    auto db = open_vault_database(dir.path());
    ASSERT_FALSE(db.has_value());
    EXPECT_TRUE(db.error().message.starts_with("No se pudo inicializar la base de datos: SqliteError("))
        << db.error().message;
    EXPECT_EQ(repo_relative_path(db.error().where.file_name()), "src/main/setup_app.cpp");
}

// The byte in the folder name makes the path invalid as text. The folder is still created, but no
// database file is made.
TEST(OpenVaultDatabase, AProfilePathThatIsNotText) {
    TempDir dir;
    const auto profile = dir.path() / "perfil-\xFF";
    auto db = open_vault_database(profile);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().message, "Ruta de BD inválida");
    // The folder was made before the path was looked at, as the steps go.
    EXPECT_TRUE(std::filesystem::is_directory(profile / ".brindlex"));
    EXPECT_FALSE(std::filesystem::exists(profile / ".brindlex" / "vault.db"));
}

TEST(OpenVaultDatabase, FailuresNameDifferentSteps) {
    TempDir dir;
    std::ofstream(dir.path() / ".brindlex") << "x";
    const auto folder_failure = open_vault_database(dir.path()).error();
    const auto text_failure = open_vault_database(dir.path() / "perfil-\xFF").error();
    std::filesystem::remove(dir.path() / ".brindlex");
    // A folder sitting where vault.db should be makes the database open step fail.
    std::filesystem::create_directories(dir.path() / ".brindlex" /
                                        "vault.db"); // a folder where the file goes
    const auto open_failure = open_vault_database(dir.path()).error();
    EXPECT_TRUE(open_failure.message.starts_with("No se pudo inicializar la base de datos: "))
        << open_failure.message;
    // Each step records its own source position, so the three failures must report different
    // lines.
    EXPECT_NE(folder_failure.where.line(), text_failure.where.line());
    EXPECT_NE(text_failure.where.line(), open_failure.where.line());
}

// Paths are cut to start at the repository's src folder, the innermost one when src appears twice.
// A path with no src folder is kept as it is.
TEST(StartupReport, NamesThePositionRelativeToTheRepository) {
    const struct {
        std::string_view file;
        std::string_view relative;
    } cases[] = {
        {"/work/main/src/main/setup_app.cpp", "src/main/setup_app.cpp"},
        {"/home/u/src/brindlex/src/main/app_main.cpp", "src/main/app_main.cpp"},
        {"src/main/app_main.cpp", "src/main/app_main.cpp"},
        {"setup_app.cpp", "setup_app.cpp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repo_relative_path(c.file), c.relative) << c.file;
    }
    // The failure's position is this line, so the report names this test file with its line and
    // column.
    const StartupFailure failure{"Ruta de BD inválida", std::source_location::current()};
    const std::string report = startup_report(failure);
    const std::string position =
        ":" + std::to_string(failure.where.line()) + ":" + std::to_string(failure.where.column());
    // The report is "start-up failed at ", then file:line:column on one line, then the message on
    // the next line, ending with a newline.
    EXPECT_TRUE(report.starts_with("start-up failed at ")) << report;
    EXPECT_NE(report.find("setup_app_test.cpp" + position + "\n"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("\nRuta de BD inválida\n")) << report;
}

} // namespace
} // namespace brindlex::app
