// The vault's folder and files are for their owner alone, whatever the process's file-mode mask and
// however loose an earlier run left them.

#include "main/process_guards.hpp"
#include "main/setup_app.hpp"
#include "main/vault_files.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex::app {
namespace {

using testing::run_in_child;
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

void expect_private(const std::filesystem::path& folder, mode_t folder_mode = 0700) {
    EXPECT_EQ(mode_of(folder), folder_mode);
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

TEST(VaultModes, OnlyBitsAreRemovedNeverAdded) {
    // Each case has bits to remove, and most also lack bits that the target mode has: those stay
    // missing.
    const struct {
        mode_t folder;
        mode_t folder_after;
        mode_t file;
        mode_t file_after;
    } cases[] = {
        {0555, 0500, 0444, 0400}, {0750, 0700, 0640, 0600}, {0311, 0300, 0204, 0200},
        {0777, 0700, 0666, 0600}, {0701, 0700, 0606, 0600}, {0700, 0700, 0400, 0400},
        {0300, 0300, 0000, 0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{:o} {:o}", c.folder, c.file));
        TempDir home;
        const auto folder = home.path() / ".brindlex";
        std::filesystem::create_directories(folder);
        for (const std::string_view name : vault_file_names) {
            std::ofstream(folder / name) << "x";
            set_mode(folder / name, c.file);
        }
        set_mode(folder, c.folder);
        tighten_vault_modes(folder);
        EXPECT_EQ(mode_of(folder), c.folder_after);
        for (const std::string_view name : vault_file_names) {
            SCOPED_TRACE(std::string(name));
            EXPECT_EQ(mode_of(folder / name), c.file_after);
        }
        set_mode(folder, 0700); // so that the temporary folder can be removed
    }
}

TEST(VaultModes, OnlyTheFolderAndRegularFilesAreChangedAndNothingWaits) {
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
    expect_private(elsewhere, 0755);

    // Other kinds under the vault's names keep their modes; a pipe is not opened, so nothing waits
    // for a writer.
    TempDir other;
    const auto folder = other.path() / ".brindlex";
    std::filesystem::create_directories(folder / "vault.db-shm");
    set_mode(folder / "vault.db-shm", 0755);
    ASSERT_EQ(::mkfifo((folder / "vault.db-wal").c_str(), 0644), 0);
    set_mode(folder / "vault.db-wal", 0644);
    std::ofstream(folder / "destino") << "x";
    set_mode(folder / "destino", 0644);
    std::filesystem::create_symlink("destino", folder / "vault.db");
    tighten_vault_modes(folder);
    EXPECT_EQ(mode_of(folder / "vault.db-shm"), 0755u);
    EXPECT_EQ(mode_of(folder / "vault.db-wal"), 0644u);
    EXPECT_EQ(mode_of(folder / "destino"), 0644u);
}

TEST(VaultModes, AVaultThroughADanglingLinkIsCreatedPrivateWithItsSideFiles) {
    TempDir home;
    const auto folder = home.path() / ".brindlex";
    const auto target = home.path() / "destino";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(target);
    std::filesystem::create_symlink("../destino/boveda.db", folder / "vault.db");
    // The widest mask, then the program's own start-up call.
    const MaskScope scope(0);
    make_new_files_private();
    auto db = open_vault_database(home.path());
    ASSERT_TRUE(db.has_value()) << db.error().message;
    write_something(db->handle());
    // The engine keeps its side files beside the link's target while the vault is open.
    for (const char* name : {"boveda.db", "boveda.db-wal", "boveda.db-shm"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(target / name));
        EXPECT_EQ(mode_of(target / name), 0600u);
    }
}

TEST(VaultModes, TheSideFilesOfAWideVaultAreMadePrivate) {
    // The engine gives new side files the database file's mode, past the process's mask.
    for (const mode_t wide : {mode_t{0644}, mode_t{0666}, mode_t{0604}}) {
        SCOPED_TRACE(fmt::format("{:o}", wide));
        TempDir home;
        const auto folder = home.path() / ".brindlex";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "vault.db");
        set_mode(folder / "vault.db", wide);
        const MaskScope scope(077);
        auto db = open_vault_database(home.path());
        ASSERT_TRUE(db.has_value()) << db.error().message;
        write_something(db->handle());
        expect_private(folder);
    }
}

TEST(VaultModes, TheSideFilesOfAnotherAccountsWideVaultAreMadePrivate) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a file of another account needs the administrator";
    }
    // The vault file belongs to the administrator and is writable by everyone; the program runs as
    // an ordinary account ("nobody") that owns the folder. It cannot narrow the file, and the engine
    // gives the side files it creates the file's 0666.
    TempDir root;
    set_mode(root.path(), 0755);
    const auto home = root.path() / "home";
    const auto folder = home / ".brindlex";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "vault.db");
    set_mode(folder / "vault.db", 0666);
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    // The modes are read while the vault is open: the engine removes its side files on closing.
    const std::string seen = run_in_child([&] {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            return std::string("could not become nobody");
        }
        make_new_files_private();
        auto db = open_vault_database(home);
        if (!db) {
            return db.error().message;
        }
        if (sqlite3_exec(db->handle(), "CREATE TABLE marker(x); INSERT INTO marker VALUES (1)", nullptr,
                         nullptr, nullptr) != SQLITE_OK) {
            return std::string(sqlite3_errmsg(db->handle()));
        }
        std::string modes;
        for (const std::string_view name : vault_file_names) {
            struct stat status {};
            const bool found = ::lstat((folder / name).c_str(), &status) == 0;
            modes += fmt::format("{} {:o}; ", name, found ? status.st_mode & 07777 : 07777);
        }
        return modes;
    });
    // The vault file is not this account's to change.
    EXPECT_EQ(seen, "vault.db 666; vault.db-wal 600; vault.db-shm 600; ");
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
