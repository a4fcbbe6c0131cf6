/*
 * Keeps key/value settings in the one SQLite table kv and converts them on reading. getInstance()
 * creates the single object and opens its database; open() prepares three statements that serve
 * each later lookup, save and delete. Getters go through read() and setters through write(), and a
 * null statement is the signal for degraded operation: without get_ the caller's default comes
 * back, without put_ or del_ the change is dropped. open() falls back to openReadOnly() for a
 * write-protected store and to a fresh file for a damaged one. close() must finalize the
 * statements before the connection goes.
 */
#include "engine/storage/UserDefault.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace eng {

namespace {
// Function-local, so it is constructed on first use and does not depend on the order in which
// statics of other source files are initialized.
std::unique_ptr<UserDefault>& slot() {
    static std::unique_ptr<UserDefault> s;
    return s;
}
std::string& customPath() {
    static std::string p;
    return p;
}
} // namespace

UserDefault* UserDefault::getInstance() {
    auto& s = slot();
    if (!s) {
        // The constructor is private, so std::make_unique could not reach it.
        s.reset(new UserDefault());
        // The result is not checked: after a failed open the object still exists, and reads give
        // defaults while saves do nothing. The open is not tried again until destroyInstance() has
        // cleared the slot.
        s->open(getStorePath());
    }
    return s.get();
}

// Closes the database through the destructor. Pointers obtained earlier from getInstance() dangle
// after this.
void UserDefault::destroyInstance() { slot().reset(); }

void UserDefault::setStorePath(const std::string& path) { customPath() = path; }

std::string UserDefault::getStorePath() {
    // An empty custom path means none was set, so setting an empty one brings the default back.
    if (!customPath().empty()) return customPath();
    return FileUtils::getInstance()->getWritablePath() + "UserDefault.sqlite";
}

UserDefault::UserDefault() = default;

UserDefault::~UserDefault() { close(); }

void UserDefault::close() {
    // SQLite refuses to close a connection that still has unfinalized statements, so they go
    // first. Finalizing null does nothing, which lets this run on a partly opened store or twice
    // in a row.
    sqlite3_finalize(get_);
    sqlite3_finalize(put_);
    sqlite3_finalize(del_);
    get_ = put_ = del_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

static bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Whether the store cannot be written where it lies: its folder or the file itself refuses
// writes (a read-only file system, no permission).
static bool isWriteProtected(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // A bare file name has no parent path; its folder is the current one.
    if (dir.empty()) dir = ".";
    std::error_code ec;
    // Only these three errors count as protection. A missing folder (ENOENT), for example, does
    // not.
    if (::access(dir.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) return true;
    // The folder is writable by here, so a file that does not exist yet is not protected: it can
    // be created.
    return std::filesystem::exists(path, ec) && ::access(path.c_str(), W_OK) != 0 &&
           (errno == EROFS || errno == EACCES || errno == EPERM);
}

// The store's path as an SQLite file URI ('%', '?' and '#' escaped).
static std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            // Room for '%', two hex digits and the terminator. The path a?b with the query
            // ?mode=ro becomes file:a%3Fb?mode=ro, so only the last '?' starts the query.
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
            uri += esc;
        } else {
            uri += c;
        }
    }
    return uri + query;
}

bool UserDefault::openReadOnly(const std::string& path) {
    // A store in WAL mode needs its shared-memory file to be read; where that cannot be made,
    // the file is read as it stands (immutable), without the journal a crash may have left.
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        // Drops what the previous round, or the caller, left half open; SQLite usually hands out a
        // handle even when opening fails.
        close();
        // SQLITE_OPEN_URI makes SQLite interpret the query part. put_ and del_ stay null on this
        // path, which is what turns saves and deletes into no-ops.
        if (sqlite3_open_v2(fileUri(path, query).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
                SQLITE_OK ||
            sqlite3_prepare_v2(db_, "SELECT type, ival, fval, sval FROM kv WHERE key = ?1", -1, &get_, nullptr) !=
                SQLITE_OK)
            continue;
        // Opening and preparing may succeed on a file whose contents are damaged, so the round
        // counts only if the check's first row is "ok".
        sqlite3_stmt* st = nullptr;
        bool readable = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
                        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) &&
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
        if (!readable) continue;
        readOnly_ = true;
        log("UserDefault: store %s is write-protected; its values are read, changes will not be kept", path.c_str());
        return true;
    }
    close();
    log("UserDefault: store %s is write-protected and unreadable; defaults apply and will not be kept", path.c_str());
    return false;
}

bool UserDefault::open(const std::string& path) {
    path_ = path;
    readOnly_ = false;
    // The second round runs only after the first has moved a bad file aside, so it starts on a
    // new, empty database.
    for (int attempt = 0; attempt < 2; ++attempt) {
        close();
        std::error_code ec;
        // An error here is ignored; a folder that is really missing makes the open below fail.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            log("UserDefault: cannot open %s: %s", path.c_str(), db_ ? sqlite3_errmsg(db_) : "out of memory");
            close();
            if (isWriteProtected(path) && std::filesystem::exists(path, ec)) return openReadOnly(path);
            return false;
        }
        // Waits up to 2000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 2000);
        // The order matters: the table must exist before statements naming it can be prepared, and
        // the chain stops at the first failure.
        bool ok = exec(db_, "PRAGMA journal_mode=WAL") && exec(db_, "PRAGMA synchronous=FULL") &&
                  exec(db_, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
                            " ival INTEGER, fval REAL, sval TEXT)") &&
                  sqlite3_prepare_v2(db_, "SELECT type, ival, fval, sval FROM kv WHERE key = ?1", -1, &get_,
                                     nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv (key, type, ival, fval, sval)"
                                          " VALUES (?1, ?2, ?3, ?4, ?5)", -1, &put_, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &del_, nullptr) == SQLITE_OK;
        if (ok) {
            // A check that reads the whole file catches damage the first statements did not touch.
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* r = sqlite3_column_text(st, 0);
                ok = r && std::string(reinterpret_cast<const char*>(r)) == "ok";
            } else {
                ok = false;
            }
            sqlite3_finalize(st);
        }
        if (ok && sqlite3_db_readonly(db_, "main") == 1) {
            // Opened, but only for reading (the file system or the file refuses writes).
            sqlite3_finalize(put_);
            sqlite3_finalize(del_);
            put_ = del_ = nullptr;
            readOnly_ = true;
            log("UserDefault: store %s is write-protected; its values are read, changes will not be kept", path.c_str());
        }
        if (ok) return true;
        // Copied before close(), since the message belongs to the connection.
        std::string err = db_ ? sqlite3_errmsg(db_) : "";
        close();
        // A store that cannot be written is not damaged for that: it is read as it is.
        if (isWriteProtected(path)) return openReadOnly(path);
        if (attempt == 0) {
            // Not a database (or damaged): keep the file for inspection and start on defaults.
            auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
            // The time stamp keeps files set aside on different occasions apart.
            std::string aside = path + ".corrupt-" + std::to_string(stamp);
            std::filesystem::rename(path, aside, ec);
            if (ec) {
                log("UserDefault: store %s unreadable (%s) and cannot be moved aside (%s)", path.c_str(), err.c_str(),
                    ec.message().c_str());
                break;
            }
            // These side files belong to the database just moved and must not be found beside the
            // new one. Either may be absent, so errors are ignored.
            std::filesystem::remove(path + "-wal", ec);
            std::filesystem::remove(path + "-shm", ec);
            log("UserDefault: store %s unreadable (%s); moved aside to %s, starting on defaults", path.c_str(),
                err.c_str(), aside.c_str());
        }
    }
    log("UserDefault: store unavailable; values will not be kept");
    return false;
}

bool UserDefault::read(const std::string& key, Entry& out) {
    if (!get_) return false;
    // Parameters can be bound only to a statement that is not in the middle of a run.
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bool found = false;
    if (sqlite3_step(get_) == SQLITE_ROW) {
        out.key = key;
        out.type = static_cast<Type>(sqlite3_column_int(get_, 0));
        out.i = sqlite3_column_int64(get_, 1);
        out.f = sqlite3_column_double(get_, 2);
        const unsigned char* s = sqlite3_column_text(get_, 3);
        // The text is fetched before its byte count, so the count is that of the UTF-8 form.
        // Taking the length from SQLite keeps zero bytes inside the value.
        out.s = s ? std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(sqlite3_column_bytes(get_, 3)))
                  : std::string();
        found = true;
    }
    // Ends the read; a statement left on its row would keep its read transaction open.
    sqlite3_reset(get_);
    return found;
}

// Replaces the whole row, type included, so a key holds one value of one type. With no surrounding
// transaction, each call commits by itself. A failure is only logged; the caller is not told.
void UserDefault::write(const std::string& key, Type type, long long i, double f, const std::string& s) {
    if (!put_) return;
    sqlite3_reset(put_);
    sqlite3_bind_text(put_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(put_, 2, static_cast<int>(type));
    sqlite3_bind_int64(put_, 3, i);
    sqlite3_bind_double(put_, 4, f);
    sqlite3_bind_text(put_, 5, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(put_) != SQLITE_DONE) log("UserDefault: cannot save %s: %s", key.c_str(), sqlite3_errmsg(db_));
    sqlite3_reset(put_);
}

// Converts whatever type is stored: the strings "true" and "1" are true and others, such as "yes",
// false; numbers are true unless zero. The default is for a key that cannot be read, not for an
// odd value.
bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    Entry e;
    if (!read(key, e)) return defaultValue;
    if (e.type == Type::STRING) return e.s == "true" || e.s == "1";
    if (e.type == Type::FLOAT) return e.f != 0;
    return e.i != 0;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    Entry e;
    if (!read(key, e)) return defaultValue;
    // Parses leading digits: "12abc" gives 12, and "abc" gives 0 rather than the default.
    if (e.type == Type::STRING) return std::atoi(e.s.c_str());
    // Cuts off the fraction: 2.9 gives 2, -2.9 gives -2.
    if (e.type == Type::FLOAT) return static_cast<int>(e.f);
    return static_cast<int>(e.i);
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    Entry e;
    if (!read(key, e)) return defaultValue;
    if (e.type == Type::STRING) return static_cast<float>(std::atof(e.s.c_str()));
    if (e.type == Type::FLOAT) return static_cast<float>(e.f);
    return static_cast<float>(e.i);
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    Entry e;
    if (!read(key, e)) return defaultValue;
    if (e.type == Type::STRING) return e.s;
    // Prints six decimals: 1.5 comes back as "1.500000".
    if (e.type == Type::FLOAT) return std::to_string(e.f);
    if (e.type == Type::BOOL) return e.i ? "true" : "false";
    return std::to_string(e.i);
}

bool UserDefault::hasKey(const std::string& key) {
    Entry e;
    return read(key, e);
}

void UserDefault::setBoolForKey(const std::string& key, bool value) { write(key, Type::BOOL, value ? 1 : 0, 0, ""); }
void UserDefault::setIntegerForKey(const std::string& key, int value) { write(key, Type::INT, value, 0, ""); }
void UserDefault::setFloatForKey(const std::string& key, float value) { write(key, Type::FLOAT, 0, value, ""); }
void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    write(key, Type::STRING, 0, 0, value);
}

// Deleting a key that is not stored changes nothing.
void UserDefault::deleteValueForKey(const std::string& key) {
    if (!del_) return;
    sqlite3_reset(del_);
    sqlite3_bind_text(del_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(del_);
    sqlite3_reset(del_);
}

// Uses a statement of its own, so get_ is not disturbed and a read-only store can be listed too.
// The result is empty when the store is not open or the query cannot be prepared.
std::vector<UserDefault::Entry> UserDefault::allEntries() {
    std::vector<Entry> out;
    if (!db_) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, ival, fval, sval FROM kv ORDER BY key", -1, &st, nullptr) !=
        SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Entry e;
        e.key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        e.type = static_cast<Type>(sqlite3_column_int(st, 1));
        e.i = sqlite3_column_int64(st, 2);
        e.f = sqlite3_column_double(st, 3);
        const unsigned char* s = sqlite3_column_text(st, 4);
        e.s = s ? reinterpret_cast<const char*>(s) : "";
        out.push_back(std::move(e));
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace eng
