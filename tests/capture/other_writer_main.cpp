// Another program writing a capture, for the tests (OtherWriter): it opens
// the SQLite database at its first argument, runs the statements of its
// second on that one connection, and says "ready" on its output, or what
// failed (and ends with status 1). It then keeps the connection, and every
// lock the connection holds, until its input ends, and closes it: a change
// left open is rolled back. SQLite's locks are POSIX locks, which conflict
// only between processes: the tests' own connections never meet them.
#include <sqlite3.h>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, argv[2], nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("failed: %s\n", error ? error : sqlite3_errmsg(db));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    return sqlite3_close(db) == SQLITE_OK ? 0 : 3;
}
