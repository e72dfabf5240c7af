// Another program writing a capture, for the tests (OtherWriter): it opens
// the SQLite database at its first argument (a path, or a "file:" URI:
// "?mode=ro" makes a program that only reads), runs the statements of its
// second on that one connection, and says "ready" on its output, or what
// failed (and ends with status 1). It then keeps the connection, and every
// lock the connection holds, running each line its input brings on it and
// saying "ready" or what failed after each, until its input ends, and
// closes it: a change left open is rolled back, and the last connection of
// a database in WAL mode folds the log into the file and removes it.
// SQLite's locks are POSIX locks, which conflict only between processes:
// the tests' own connections never meet them.
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// Runs `sql` on `db` and says how it went: false when it failed.
bool runAndSay(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("failed: %s\n", error ? error : sqlite3_errmsg(db));
        std::fflush(stdout);
        sqlite3_free(error);
        return false;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        std::printf("failed: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    if (!runAndSay(db, argv[2]))
        return 1;
    std::string line;
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
        if (byte != '\n') {
            line += byte;
            continue;
        }
        runAndSay(db, line.c_str());
        line.clear();
    }
    return sqlite3_close(db) == SQLITE_OK ? 0 : 3;
}
