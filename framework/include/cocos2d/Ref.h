#pragma once
// Intrusive reference counting. An object starts with one reference owned by
// its creator; create() functions hand that reference to the autorelease pool,
// which drops it after the current frame.
#include <cstdint>

namespace cocos2d {

class Ref {
public:
    virtual ~Ref();

    void retain();
    // Drops one reference and deletes the object when none is left.
    void release();
    // Hands one reference to the current autorelease pool.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    unsigned int _referenceCount;
};

} // namespace cocos2d
