/*
 * Holds one int, float, double, bool or string, with a tag naming which. The fields are separate
 * members, not a union. Each constructor fills only the member its tag names, and the others keep
 * their zero defaults.
 */
#pragma once
// A small variant for configuration values.
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;

class Value {
public:
    enum class Type { NONE, INTEGER, FLOAT, DOUBLE, BOOLEAN, STRING };

    static const Value Null;

    // A default-constructed value has type NONE, so isNull() is true.
    Value() = default;
    explicit Value(int v) : _type(Type::INTEGER), _int(v) {}
    explicit Value(float v) : _type(Type::FLOAT), _float(v) {}
    explicit Value(double v) : _type(Type::DOUBLE), _double(v) {}
    explicit Value(bool v) : _type(Type::BOOLEAN), _bool(v) {}
    // A null pointer gives a STRING value holding an empty string, not a null value.
    explicit Value(const char* v) : _type(Type::STRING), _string(v ? v : "") {}
    explicit Value(const std::string& v) : _type(Type::STRING), _string(v) {}

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    // Conversions between the kinds; a string converts through its text,
    // a null value gives 0, false or "".
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    // Only the member named by _type carries the value; the rest stay at their defaults.
    Type _type = Type::NONE;
    int _int = 0;
    float _float = 0.0f;
    double _double = 0.0;
    bool _bool = false;
    std::string _string;
};

} // namespace cocos2d
