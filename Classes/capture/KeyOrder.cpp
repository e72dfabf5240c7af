#include "KeyOrder.h"

#include <sqlite3.h>

#include "SqlStatement.h"

namespace {

// An identifier as SQL text, whatever characters it holds.
std::string quoted(const std::string& identifier)
{
    // Each double quote inside is doubled, so a"b becomes "a""b".
    std::string text = "\"";
    for (char c : identifier) {
        text += c;
        if (c == '"')
            text += '"';
    }
    return text + "\"";
}

} // namespace

bool KeyOrder::read(sqlite3* connection, const std::string& schema, const std::string& table)
{
    columns_.clear();
    SqlStatement indexes(connection, "SELECT name FROM pragma_index_list(?1, ?2) WHERE origin = 'pk';");
    indexes.bindText(1, table);
    indexes.bindText(2, schema);
    std::vector<std::string> names;
    // A failed query, no index of origin 'pk', or more than one gives false with columns_ left
    // empty.
    if (!indexes.forEachRow([&] { names.push_back(indexes.text(0)); }) || names.size() != 1)
        return false;
    SqlStatement key(connection,
                     "SELECT name, coll, \"desc\" FROM pragma_index_xinfo(?1, ?2) WHERE key ORDER BY seqno;");
    key.bindText(1, names[0]);
    key.bindText(2, schema);
    bool named = true;
    const bool complete = key.forEachRow([&] {
        // A key column without a name or collation spoils the whole key; it is cleared below
        // rather than half used.
        named = named && !key.isNull(0) && !key.isNull(1);
        columns_.push_back(Column{quoted(key.text(0)), quoted(key.text(1)), key.int64(2) != 0});
    });
    if (!complete || !named)
        columns_.clear();
    return !columns_.empty();
}

std::string KeyOrder::compared(const Column& column)
{
    return column.name + " COLLATE " + column.collation;
}

std::string KeyOrder::columnList() const
{
    std::string list;
    for (const Column& column : columns_)
        list += (list.empty() ? "" : ", ") + column.name;
    return list;
}

std::string KeyOrder::orderBy() const
{
    std::string terms;
    for (const Column& column : columns_)
        terms += (terms.empty() ? "" : ", ") + compared(column) + (column.descending ? " DESC" : "");
    return terms;
}

std::string KeyOrder::arm(std::size_t arm, int first) const
{
    // With 3 columns, arm 0 gives after = 2: columns 0 and 1 equal to ?first and ?first+1, and
    // column 2 past ?first+2. Arm 2 gives after = 0, comparing column 0 alone.
    const std::size_t after = columns_.size() - 1 - arm;
    std::string condition;
    for (std::size_t i = 0; i < after; ++i)
        condition += compared(columns_[i]) + " = ?" + std::to_string(first + static_cast<int>(i)) + " AND ";
    const Column& column = columns_[after];
    // On a descending column the rows after the place are the smaller ones, hence `<`.
    return condition + compared(column) + (column.descending ? " < ?" : " > ?") +
           std::to_string(first + static_cast<int>(after));
}

std::string KeyOrder::equal(int first) const
{
    std::string condition;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::string parameter = "?" + std::to_string(first + static_cast<int>(i));
        const std::string column = compared(columns_[i]);
        // With 2 columns and first = 5: "a COLLATE x = ?5 AND b COLLATE y >= ?6 AND b COLLATE y <=
        // ?6". The last column is a range so the search walks every row comparing equal.
        condition += (condition.empty() ? "" : " AND ") +
                     (i + 1 < columns_.size() ? column + " = " + parameter
                                              : column + " >= " + parameter + " AND " + column + " <= " + parameter);
    }
    return condition;
}

std::string KeyOrder::sameTypes(int first) const
{
    std::string condition;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        condition += std::string(condition.empty() ? "" : " AND ") + "typeof(" + columns_[i].name + ") = typeof(?" +
                     std::to_string(first + static_cast<int>(i)) + ")";
    return condition;
}

KeyOrder::Place KeyOrder::placeOf(const SqlStatement& row, int first) const
{
    Place place;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // The row's value lasts only until its statement steps again, so it is duplicated and
        // owned by the Place.
        std::shared_ptr<sqlite3_value> value(sqlite3_value_dup(row.value(first + static_cast<int>(i))),
                                             sqlite3_value_free);
        if (!value)
            return Place(); // out of memory
        place.push_back(std::move(value));
    }
    return place;
}

void KeyOrder::bind(SqlStatement& statement, const Place& place, std::size_t arm, int first) const
{
    // Arm `arm` names parameters first to first + size() - 1 - arm, that is size() - arm values. A
    // Place shorter than that binds only what it holds.
    for (std::size_t i = 0; i < columns_.size() - arm && i < place.size(); ++i)
        statement.bindValue(first + static_cast<int>(i), place[i].get());
}
