// The vault's folder and files are for their owner alone, whatever the process's file-mode mask and
// however loose an earlier run left them.

#include "main/process_guards.hpp"
#include "main/setup_app.hpp"
#include "main/vault_files.hpp"
#include "support/account_conditions.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex::app {
namespace {

using testing::give_to_other_account;
using testing::is_administrator;
using testing::proc_not_hidden;
using testing::run_as_ordinary_account;
using testing::run_without_capabilities;
using testing::run_without_proc;
using testing::TempDir;
using testing::text_from_child;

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

// As write_something, for a child process: the engine's message, or nothing when the row is written.
std::string write_marker(const database::Database& db) {
    if (sqlite3_exec(db.handle(), "CREATE TABLE IF NOT EXISTS marker(x); INSERT INTO marker VALUES (1)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return sqlite3_errmsg(db.handle());
    }
    return {};
}

// "vault.db 600, vault.db-wal 600, vault.db-shm 600; " for the vault files that exist.
std::string modes_text(const std::filesystem::path& folder) {
    std::string text;
    for (const std::string_view name : vault_file_names) {
        struct stat status {};
        if (::lstat((folder / name).c_str(), &status) == 0) {
            text += fmt::format("{}{} {:o}", text.empty() ? "" : ", ", name, status.st_mode & 07777);
        }
    }
    return text + "; ";
}

// Who holds a lock on the shared-memory index's lock bytes, as another process sees it. The engine
// keeps a read lock on one of them while a connection is open (so that no other process resets the
// index under it); closing any other descriptor of the file in the same process would drop that lock.
std::string shared_memory_lock(const std::filesystem::path& index) {
    const pid_t test = ::getpid();
    return text_from_child([&] {
        const int fd = ::open(index.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return std::string("cannot open");
        }
        // The engine's lock bytes on Linux: 8 locks from offset 120, then the one a reader keeps.
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 120;
        probe.l_len = 9;
        const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
        ::close(fd);
        if (!asked || probe.l_type == F_UNLCK) {
            return std::string("free");
        }
        return probe.l_pid == test ? std::string("held by the test") : std::string("held by another");
    });
}

// A profile folder with its empty vault folder, both the account's of run_as_ordinary_account, in a
// folder that account can reach.
struct OrdinaryHome {
    OrdinaryHome() {
        EXPECT_EQ(::chmod(root.path().c_str(), 0755), 0);
        std::filesystem::create_directories(folder);
        give_to_other_account(home);
    }
    TempDir root;
    std::filesystem::path home = root.path() / "home";
    std::filesystem::path folder = home / ".brindlex";
};

// A vault with its tables, closed again (the engine has removed its side files).
void make_vault(const std::filesystem::path& home) {
    auto db = open_vault_database(home);
    ASSERT_TRUE(db.has_value()) << db.error().message;
    write_something(db->handle());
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

TEST(VaultModes, TheFolderAndTheDatabaseOnlyLoseBitsTheSideFilesBecomeReadWrite) {
    // Most cases lack bits that the target mode has: the folder and vault.db keep them missing (an
    // owner may make the vault read-only); a side file gets 0600 whatever it had.
    const struct {
        mode_t folder;
        mode_t folder_after;
        mode_t file;
        mode_t file_after;
    } cases[] = {
        {0555, 0500, 0444, 0400}, {0750, 0700, 0640, 0600},  {0311, 0300, 0204, 0200},
        {0777, 0700, 0666, 0600}, {0701, 0700, 0606, 0600},  {0700, 0700, 0400, 0400},
        {0300, 0300, 0000, 0000}, {02770, 0700, 0660, 0600},
    };
    // Before the engine's connection is open and after: the same modes, by either route.
    for (const VaultConnection connection : {VaultConnection::not_open, VaultConnection::open}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format(
                "{} {:o} {:o}", connection == VaultConnection::open ? "open" : "not open", c.folder, c.file));
            TempDir home;
            const auto folder = home.path() / ".brindlex";
            std::filesystem::create_directories(folder);
            for (const std::string_view name : vault_file_names) {
                std::ofstream(folder / name) << "x";
                set_mode(folder / name, c.file);
            }
            set_mode(folder, c.folder);
            const auto made = make_vault_private(folder, connection);
            EXPECT_TRUE(made.has_value()) << private_mode_error_text(made.error());
            EXPECT_EQ(mode_of(folder), c.folder_after);
            EXPECT_EQ(mode_of(folder / "vault.db"), c.file_after);
            EXPECT_EQ(mode_of(folder / "vault.db-wal"), 0600u);
            EXPECT_EQ(mode_of(folder / "vault.db-shm"), 0600u);
            set_mode(folder, 0700); // so that the temporary folder can be removed
        }
    }
}

TEST(VaultModes, OnlyTheFolderAndRegularFilesAreChangedAndNothingWaits) {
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
    for (const VaultConnection connection : {VaultConnection::not_open, VaultConnection::open}) {
        EXPECT_TRUE(make_vault_private(folder, connection).has_value());
        EXPECT_EQ(mode_of(folder / "vault.db-shm"), 0755u);
        EXPECT_EQ(mode_of(folder / "vault.db-wal"), 0644u);
        EXPECT_EQ(mode_of(folder / "destino"), 0644u);
    }
}

TEST(VaultModes, AFolderLinkedByTheUserIsFollowedAndMadePrivate) {
    for (const mode_t linked_mode : {mode_t{0777}, mode_t{0755}, mode_t{01777}}) {
        SCOPED_TRACE(fmt::format("{:o}", linked_mode));
        TempDir home;
        const auto elsewhere = home.path() / "otra-carpeta";
        std::filesystem::create_directories(elsewhere);
        set_mode(elsewhere, linked_mode);
        std::filesystem::create_directory_symlink(elsewhere, home.path() / ".brindlex");
        auto db = open_vault_database(home.path());
        ASSERT_TRUE(db.has_value()) << db.error().message;
        write_something(db->handle());
        EXPECT_TRUE(std::filesystem::is_symlink(home.path() / ".brindlex"));
        expect_private(elsewhere);
    }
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

TEST(VaultModes, TheSideFilesOfAWideOrReadOnlyVaultAreMadePrivate) {
    // The engine gives new side files the database file's mode, past the process's mask. A wide
    // vault.db is narrowed before the engine opens it; a read-only one stays read-only, and only the
    // second pass, once the engine has made its side files, gives them their owner's write bit.
    for (const mode_t wide : {mode_t{0644}, mode_t{0666}, mode_t{0604}, mode_t{0444}, mode_t{0400}}) {
        SCOPED_TRACE(fmt::format("{:o}", wide));
        TempDir home;
        const auto folder = home.path() / ".brindlex";
        make_vault(home.path());
        set_mode(folder / "vault.db", wide);
        const MaskScope scope(077);
        // Opening reads the vault, which makes both side files.
        auto db = open_vault_database(home.path());
        ASSERT_TRUE(db.has_value()) << db.error().message;
        EXPECT_EQ(mode_of(folder / "vault.db"), wide & 0600);
        for (const char* name : {"vault.db-wal", "vault.db-shm"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(std::filesystem::exists(folder / name));
            EXPECT_EQ(mode_of(folder / name), 0600u);
        }
        // Changed while the engine has its side files open: without dropping its locks on them.
        EXPECT_EQ(shared_memory_lock(folder / "vault.db-shm"), "held by the test");
    }
}

TEST(VaultModes, AVaultLeftReadOnlyIsWritableAgainOnceItsOwnerAllowsIt) {
    // As an ordinary account, for whom a read-only file is read-only. The modes are read while the
    // vault is open: the engine removes its side files when the last connection to a writable vault
    // closes.
    const OrdinaryHome profile;
    const auto& home = profile.home;
    const auto& folder = profile.folder;
    const std::string seen = run_as_ordinary_account([&] {
        std::string story;
        auto write = [](const database::Database& db) {
            const std::string failure = write_marker(db);
            return failure.empty() ? std::string("written") : failure;
        };
        {
            auto db = open_vault_database(home);
            if (!db) {
                return db.error().message;
            }
            if (auto failure = write_marker(*db); !failure.empty()) {
                return failure;
            }
        }
        ::chmod((folder / "vault.db").c_str(), 0400);
        {
            auto db = open_vault_database(home);
            if (!db) {
                return db.error().message;
            }
            story += modes_text(folder) + "write: " + write(*db) + "; ";
        }
        ::chmod((folder / "vault.db").c_str(), 0600);
        auto db = open_vault_database(home);
        if (!db) {
            return db.error().message;
        }
        return story + "after 0600, write: " + write(*db);
    });
    EXPECT_EQ(seen, "vault.db 400, vault.db-wal 600, vault.db-shm 600; "
                    "write: attempt to write a readonly database; after 0600, write: written");
}

TEST(VaultModes, AVaultOpenToOthersThatIsAnotherAccountsIsRefusedBeforeTheEngineOpensIt) {
    // The vault file belongs to the administrator; the program runs as an ordinary account that owns
    // the folder. It cannot narrow the file, so it stops before the engine makes side files with the
    // file's mode. A file of another account that others cannot read is the engine's to refuse.
    if (!is_administrator()) {
        GTEST_SKIP() << "making a file of another account needs the administrator";
    }
    const struct {
        mode_t mode;
        std::string_view message;
    } cases[] = {
        {0666, "No se pudo proteger el archivo del vault: {}/vault.db (modo 0666): pertenece a otra cuenta"},
        {0640, "No se pudo proteger el archivo del vault: {}/vault.db (modo 0640): pertenece a otra cuenta"},
        {0600, "No se pudo inicializar la base de datos: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{:o}", c.mode));
        const OrdinaryHome profile;
        const auto& home = profile.home;
        const auto& folder = profile.folder;
        std::ofstream(folder / "vault.db");
        set_mode(folder / "vault.db", c.mode);
        const std::string seen = run_as_ordinary_account([&] {
            make_new_files_private();
            auto db = open_vault_database(home);
            return (db ? std::string("opened") : db.error().message) + "; " + modes_text(folder);
        });
        EXPECT_TRUE(seen.starts_with(fmt::format(fmt::runtime(c.message), folder.native()))) << seen;
        EXPECT_TRUE(seen.ends_with(fmt::format("; vault.db {:o}; ", c.mode))) << seen;
    }
}

TEST(VaultModes, AFolderThatOthersCanWriteAndIsNotTheUsersIsRefused) {
    if (!is_administrator()) {
        GTEST_SKIP() << "making a folder of another account needs the administrator";
    }
    const struct {
        bool linked;
        mode_t mode;
        bool refused;
    } cases[] = {
        {true, 0777, true},  {true, 01777, true}, {true, 0775, true},
        {false, 0777, true}, {true, 0755, false}, {false, 0755, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {:o}", c.linked ? "linked" : "the folder itself", c.mode));
        TempDir home;
        const auto folder = c.linked ? home.path() / "ajena" : home.path() / ".brindlex";
        std::filesystem::create_directories(folder);
        if (c.linked) {
            std::filesystem::create_directory_symlink(folder, home.path() / ".brindlex");
        }
        ASSERT_TRUE(give_to_other_account(folder));
        set_mode(folder, c.mode);
        auto db = open_vault_database(home.path());
        if (c.refused) {
            ASSERT_FALSE(db.has_value());
            EXPECT_EQ(
                db.error().message,
                fmt::format("No se pudo proteger la carpeta del vault: {} (modo {:04o}): pertenece a otra "
                            "cuenta",
                            folder.native(), c.mode));
            EXPECT_FALSE(std::filesystem::exists(folder / "vault.db"));
        } else {
            // Others can read the names in it, not change them; the vault's files are still private.
            ASSERT_TRUE(db.has_value()) << db.error().message;
            write_something(db->handle());
            expect_private(folder, c.mode);
        }
        EXPECT_EQ(mode_of(folder), c.mode);
    }
}

TEST(VaultModes, WithoutProcTheModesAreStillMadePrivateBeforeTheEngineOpens) {
    // A container or a chroot without /proc: the tightening goes through descriptors opened for
    // reading, and the side files that the engine makes copy the narrowed mode.
    const struct {
        mode_t folder;
        mode_t file;
        bool side_files; // left empty by an earlier run, as wide as the vault
    } cases[] = {{0755, 0644, false}, {0777, 0666, true}, {0750, 0640, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{:o} {:o}{}", c.folder, c.file, c.side_files ? " with side files" : ""));
        TempDir home;
        const auto folder = home.path() / ".brindlex";
        make_vault(home.path());
        for (const std::string_view name : vault_file_names) {
            if (name == vault_file_name || c.side_files) {
                std::ofstream(folder / name, std::ios::app);
                set_mode(folder / name, c.file);
            }
        }
        set_mode(folder, c.folder);
        const std::string seen = run_without_proc([&] {
            auto db = open_vault_database(home.path());
            if (!db) {
                return db.error().message;
            }
            return write_marker(*db) + fmt::format("folder {:o}, ", mode_of(folder)) + modes_text(folder);
        });
        if (seen.starts_with(proc_not_hidden)) {
            GTEST_SKIP() << seen;
        }
        EXPECT_EQ(seen, "folder 700, vault.db 600, vault.db-wal 600, vault.db-shm 600; ");
    }
}

TEST(VaultModes, AModeThatCannotBeMadePrivateStopsTheStartUp) {
    // A folder its owner cannot read cannot be opened for reading; only /proc reaches it then.
    // Without /proc its mode stays open, and the start-up says so rather than going on.
    TempDir home;
    const auto folder = home.path() / ".brindlex";
    make_vault(home.path());
    set_mode(folder, 0311);
    auto start = [&] {
        auto db = open_vault_database(home.path());
        return fmt::format("{}; folder {:o}", db ? std::string("opened") : db.error().message,
                           mode_of(folder));
    };
    const std::string without_proc = run_without_proc(start);
    if (without_proc.starts_with(proc_not_hidden)) {
        GTEST_SKIP() << without_proc;
    }
    EXPECT_EQ(without_proc, fmt::format("No se pudo proteger la carpeta del vault: {} (modo 0311): open: {}; "
                                        "chmod(/proc/self/fd): {}; folder 311",
                                        folder.native(), std::strerror(EACCES), std::strerror(ENOENT)));
    // The same account with /proc in place.
    EXPECT_EQ(run_without_capabilities(start), "opened; folder 300");
    set_mode(folder, 0700);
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
