// The vault's folder and files are for their owner alone, whatever the process's file-mode mask and
// however loose an earlier run left them.

#include "main/setup_app.hpp"
#include "main/vault_files.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

namespace brindlex::app {
namespace {

using testing::TempDir;

// Sets the process's file-mode mask for the test and puts the old one back.
class MaskScope {
public:
    explicit MaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~MaskScope() { ::umask(old_); }
    MaskScope(const MaskScope&) = delete;
    MaskScope& operator=(const MaskScope&) = delete;

private:
    mode_t old_;
};

mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

void set_mode(const std::filesystem::path& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Writes a row so that the engine has made its write-ahead log and shared-memory index.
void write_something(sqlite3* connection) {
    ASSERT_EQ(sqlite3_exec(connection, "CREATE TABLE IF NOT EXISTS marker(x); INSERT INTO marker VALUES (1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
}

void expect_private(const std::filesystem::path& folder) {
    EXPECT_EQ(mode_of(folder), 0700u);
    for (const std::string_view name : vault_file_names) {
        SCOPED_TRACE(std::string(name));
        ASSERT_TRUE(std::filesystem::exists(folder / name));
        EXPECT_EQ(mode_of(folder / name), 0600u);
    }
}

TEST(VaultModes, AFreshProfileGetsAPrivateFolderAndFilesWhateverTheMask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        TempDir home;
        const MaskScope scope(mask);
        auto db = open_vault_database(home.path() / "perfil");
        ASSERT_TRUE(db.has_value()) << db.error().message;
        write_something(db->handle());
        // The engine made its side files itself, with the mode of the database file.
        expect_private(home.path() / "perfil" / ".brindlex");
        // Parents keep the usual mode.
        EXPECT_EQ(mode_of(home.path() / "perfil"), 0777u & ~mask);
    }
}

TEST(VaultModes, LooseModesFromAnEarlierRunAreTightened) {
    const struct {
        mode_t folder;
        mode_t file;
    } cases[] = {{0755, 0644}, {0777, 0666}, {0750, 0640}, {0701, 0606}, {0711, 0755}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.folder << " " << c.file);
        TempDir home;
        const auto folder = home.path() / ".brindlex";
        // An earlier run under a loose mask, still running: its side files stay beside the database.
        sqlite3* earlier = nullptr;
        {
            const MaskScope scope(0);
            auto first = open_vault_database(home.path());
            ASSERT_TRUE(first.has_value());
            ASSERT_EQ(
                sqlite3_open_v2((folder / "vault.db").c_str(), &earlier, SQLITE_OPEN_READWRITE, nullptr),
                SQLITE_OK);
            write_something(earlier);
        }
        set_mode(folder, c.folder);
        for (const std::string_view name : vault_file_names) {
            set_mode(folder / name, c.file);
        }
        std::ofstream(folder / "notas.txt") << "otro fichero";
        set_mode(folder / "notas.txt", 0644);
        struct stat before {};
        ASSERT_EQ(::stat((folder / "vault.db").c_str(), &before), 0);

        auto db = open_vault_database(home.path());
        ASSERT_TRUE(db.has_value()) << db.error().message;
        expect_private(folder);
        write_something(db->handle());
        sqlite3_close(earlier);

        // Nothing else changed: another file in the folder, the owner, the vault's rows.
        EXPECT_EQ(mode_of(folder / "notas.txt"), 0644u);
        struct stat after {};
        ASSERT_EQ(::stat((folder / "vault.db").c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(sqlite3_exec(db->handle(), "SELECT x FROM marker", nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

TEST(VaultModes, OnlyBitsAreRemovedAndLinksAreLeftAlone) {
    TempDir home;
    const auto elsewhere = home.path() / "otra-carpeta";
    std::filesystem::create_directories(elsewhere);
    set_mode(elsewhere, 0755);
    // A data folder that is a link to a folder of the user's choosing: the linked folder keeps its
    // mode, the vault's own files in it are still made private.
    std::filesystem::create_directory_symlink(elsewhere, home.path() / ".brindlex");
    auto db = open_vault_database(home.path());
    ASSERT_TRUE(db.has_value()) << db.error().message;
    write_something(db->handle());
    EXPECT_EQ(mode_of(elsewhere), 0755u);
    EXPECT_EQ(mode_of(elsewhere / "vault.db"), 0600u);

    // A stricter mode than the target stays as it is.
    TempDir strict;
    const auto folder = strict.path() / ".brindlex";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "vault.db-wal");
    set_mode(folder, 0700);
    set_mode(folder / "vault.db-wal", 0400);
    tighten_vault_modes(folder);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "vault.db-wal"), 0400u);
}

TEST(VaultModes, AVaultThatExistsIsNotReplaced) {
    TempDir home;
    const auto file = home.path() / "vault.db";
    std::ofstream(file) << "contenido";
    set_mode(file, 0644);
    create_private_file(file);
    EXPECT_EQ(mode_of(file), 0644u); // tightening is a step of its own
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "contenido");
}

} // namespace
} // namespace brindlex::app
