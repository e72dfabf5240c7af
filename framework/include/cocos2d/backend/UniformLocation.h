#pragma once
// A handle to a uniform of a program, by name. Valid handles exist for any
// name; a name the linked program does not use is ignored when set, as GL
// ignores location -1.
namespace cocos2d {
namespace backend {

struct UniformLocation {
    int index = -1;
    explicit operator bool() const { return index >= 0; }
    bool operator==(const UniformLocation& other) const { return index == other.index; }
    bool operator<(const UniformLocation& other) const { return index < other.index; }
};

} // namespace backend
} // namespace cocos2d
