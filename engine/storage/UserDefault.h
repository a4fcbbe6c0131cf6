#pragma once
// The persistent user-defaults store: typed bool, int, float and string values by key, kept in
// an SQLite database in the writable folder. Every save is committed durably before it returns
// (WAL journal, synchronous FULL), so a value whose save returned survives a crash. A store file
// that is not a database is moved aside and the game starts on defaults. A store that cannot be
// written (a read-only file system, no permission) is read as it is; saves then change nothing.
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class UserDefault {
public:
    enum class Type { BOOL = 1, INT = 2, FLOAT = 3, STRING = 4 };
    struct Entry {
        std::string key;
        Type type;
        long long i = 0;
        double f = 0;
        std::string s;
    };

    static UserDefault* getInstance();
    static void destroyInstance();
    // Database file; default: the writable folder + "UserDefault.sqlite". Takes effect on the
    // next getInstance() after destroyInstance().
    static void setStorePath(const std::string& path);
    static std::string getStorePath();

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    bool hasKey(const std::string& key);

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);

    // Saves are durable already; kept for callers that flush by habit.
    void flush() {}
    std::vector<Entry> allEntries();
    bool isOpen() const { return db_ != nullptr; }
    // Open, but write-protected where it lies: values are read, saves are dropped.
    bool isReadOnly() const { return readOnly_; }

    ~UserDefault();

private:
    UserDefault();
    bool open(const std::string& path);
    bool openReadOnly(const std::string& path);
    void close();
    bool read(const std::string& key, Entry& out);
    void write(const std::string& key, Type type, long long i, double f, const std::string& s);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    std::string path_;
    bool readOnly_ = false;
};

} // namespace eng
