/*
 * Converts a tagged Value to int, float, double, bool or string, and compares two Values, each by
 * switching on the stored type; NONE converts to zero, false or an empty string.
 */
#include "cocos2d/Value.h"

#include <cstdlib>
#include <sstream>

namespace cocos2d {

const Value Value::Null;

int Value::asInt() const
{
    switch (_type) {
    case Type::INTEGER: return _int;
    // The cast truncates toward zero, so 2.9 and -2.9 give 2 and -2.
    case Type::FLOAT: return static_cast<int>(_float);
    case Type::DOUBLE: return static_cast<int>(_double);
    case Type::BOOLEAN: return _bool ? 1 : 0;
    // strtol reads a leading base-10 integer and stops at the first other character: "42px" gives
    // 42, "3.7" gives 3, and text with no digits gives 0.
    case Type::STRING: return static_cast<int>(std::strtol(_string.c_str(), nullptr, 10));
    case Type::NONE: break;
    }
    return 0;
}

float Value::asFloat() const
{
    return static_cast<float>(asDouble());
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::INTEGER: return _int;
    case Type::FLOAT: return _float;
    case Type::DOUBLE: return _double;
    case Type::BOOLEAN: return _bool ? 1.0 : 0.0;
    case Type::STRING: return std::strtod(_string.c_str(), nullptr);
    case Type::NONE: break;
    }
    return 0.0;
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::INTEGER: return _int != 0;
    case Type::FLOAT: return _float != 0.0f;
    case Type::DOUBLE: return _double != 0.0;
    case Type::BOOLEAN: return _bool;
    // Only the empty string, "0" and "false" are false; "0.0", "no" and "False" are all true.
    case Type::STRING: return !(_string.empty() || _string == "0" || _string == "false");
    case Type::NONE: break;
    }
    return false;
}

std::string Value::asString() const
{
    std::ostringstream out;
    switch (_type) {
    case Type::INTEGER: out << _int; break;
    case Type::FLOAT: out << _float; break;
    case Type::DOUBLE: out << _double; break;
    case Type::BOOLEAN: return _bool ? "true" : "false";
    case Type::STRING: return _string;
    case Type::NONE: break;
    }
    return out.str();
}

// Values of different types are never equal, so integer 1 differs from double 1.0 and from the
// string "1".
bool Value::operator==(const Value& other) const
{
    if (_type != other._type)
        return false;
    switch (_type) {
    case Type::INTEGER: return _int == other._int;
    case Type::FLOAT: return _float == other._float;
    case Type::DOUBLE: return _double == other._double;
    case Type::BOOLEAN: return _bool == other._bool;
    case Type::STRING: return _string == other._string;
    case Type::NONE: return true;
    }
    return false;
}

} // namespace cocos2d
