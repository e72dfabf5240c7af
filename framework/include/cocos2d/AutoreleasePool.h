#pragma once
// The pool that owns the references handed over by autorelease(). The
// director drains it at the end of every frame.
#include <cstddef>
#include <vector>

namespace cocos2d {

class Ref;

class AutoreleasePool {
public:
    // The pool used by Ref::autorelease (one per process, main thread only).
    static AutoreleasePool* getCurrent();

    void addObject(Ref* object);
    // Releases every object added so far. Objects autoreleased while the pool
    // drains (from destructors) stay for the next drain.
    void clear();
    bool contains(Ref* object) const;
    std::size_t getObjectCount() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
};

} // namespace cocos2d
