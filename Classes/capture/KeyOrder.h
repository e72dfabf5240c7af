#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_value;
class SqlStatement;

// The order of a table's primary key, for walking the table a piece at a
// time by searches of the key (a table without rowids keeps its rows in
// that order). The key may be any of the table's columns, several of them,
// each with its own collation and direction: the walk follows the key as
// the table keeps it.
//
// The rows after a place in the order fall in arms, one per key column,
// each a range that one search of the key finds: arm 0 holds the rows
// equal to the place on every column but the last and after it on the
// last, arm 1 those equal on every column but the last two and after it on
// the one before the last, and so on. Every row of an arm comes before
// every row of the next, so the arms taken in turn walk on from the place.
class KeyOrder {
public:
    // A place in the order: the key's values of a row, as stored.
    using Place = std::vector<std::shared_ptr<sqlite3_value>>;

    // Reads the primary key of `table` in `schema` ("main" or an attached
    // name); false when the table has none, or it could not be read.
    bool read(sqlite3* connection, const std::string& schema, const std::string& table);

    // The key's columns, in order.
    std::size_t size() const { return columns_.size(); }
    // The key's columns as a select list.
    std::string columnList() const;
    // The terms of an ORDER BY that follows the key.
    std::string orderBy() const;
    // The condition of arm `arm` (0 to size() - 1) of the rows after the
    // place bound to the parameters from `first` on.
    std::string arm(std::size_t arm, int first) const;
    // The condition of the rows that compare equal to the place bound to the
    // parameters from `first` on: in a sound key only the place's own row,
    // but a damaged one may hold the same value twice (1023 and 1023.0),
    // and a walk on from one of them would pass over the other. It is a
    // range of the key, which a search walks to its end, not a lookup of
    // the one row a key is taken to hold.
    std::string equal(int first) const;
    // Whether the row holds the place with the place's own types. A
    // column's affinity changes what a search looks for, and a crafted file
    // may hold values that the affinity would have changed when they were
    // stored ("5" as text in an integer column): a search for such a place
    // finds another value, or none, and a walk from it would go on from
    // elsewhere.
    std::string sameTypes(int first) const;

    // The key's values of the current row of `row`, from column `first` on.
    Place placeOf(const SqlStatement& row, int first) const;
    // Binds what arm(arm, first) names of `place`; arm 0 names all of it,
    // as equal(first) and sameTypes(first) do.
    void bind(SqlStatement& statement, const Place& place, std::size_t arm, int first) const;

private:
    struct Column {
        std::string name;      // quoted
        std::string collation; // quoted
        bool descending;
    };
    // The column as the key compares it.
    static std::string compared(const Column& column);

    std::vector<Column> columns_;
};
