/*
 * Each pointer enters through pushBack, insert, replace or a copy, each of which retains it. It
 * leaves through popBack, erase, eraseObject, clear or the destructor, each of which releases it.
 * So a pointer stored twice holds two references. The adding methods drop null pointers. Readers
 * hand out raw pointers without retaining them.
 */
#pragma once
// A vector of Ref-derived pointers that holds one reference per element.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace cocos2d {

template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(std::size_t capacity) { _data.reserve(capacity); }
    // Each element goes through pushBack, so nulls are skipped and the rest are retained once
    // each.
    Vector(std::initializer_list<T> list)
    {
        for (T object : list)
            pushBack(object);
    }
    // Copies the pointers, then retains each one, so both vectors hold their own reference.
    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    // Takes the buffer without retaining anything. Clearing other stops its destructor from
    // releasing the moved elements.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        // The copy retains other's elements before the swap. The old elements end up in copy and
        // are released when it leaves scope, so shared elements never drop to zero in between.
        if (this != &other) {
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            // Releases the current elements first, since the moved-in buffer replaces them.
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    void swap(Vector& other) noexcept { _data.swap(other._data); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    std::size_t capacity() const { return _data.capacity(); }
    void reserve(std::size_t n) { _data.reserve(n); }

    // Returns the stored pointer without retaining it. at throws std::out_of_range past size(),
    // and front and back need a non-empty vector.
    T at(std::size_t index) const { return _data.at(index); }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }

    // Index of the first occurrence, or -1.
    long getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<long>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    void pushBack(T object)
    {
        if (!object)
            return;
        object->retain();
        _data.push_back(object);
    }
    void pushBack(const Vector& other)
    {
        for (T object : other._data)
            pushBack(object);
    }
    void insert(std::size_t index, T object)
    {
        if (!object)
            return;
        object->retain();
        // index must be at most size(); index == size() appends.
        _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(index), object);
    }
    void replace(std::size_t index, T object)
    {
        if (!object)
            return;
        // Retaining the new object before releasing the old one keeps it alive when both are the
        // same pointer.
        object->retain();
        T old = _data.at(index);
        _data[index] = object;
        old->release();
    }
    void popBack()
    {
        if (_data.empty())
            return;
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence (or every one) of the object.
    void eraseObject(T object, bool removeAll = false)
    {
        for (auto it = _data.begin(); it != _data.end();) {
            // Each removed entry gives up its own reference, so with removeAll an object stored
            // three times is released three times.
            if (*it == object) {
                it = _data.erase(it);
                object->release();
                if (!removeAll)
                    return;
            } else {
                ++it;
            }
        }
    }
    // position must refer to an element. Returns the iterator after the removed one, for loops
    // that erase while walking.
    iterator erase(iterator position)
    {
        T object = *position;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    iterator erase(std::size_t index) { return erase(_data.begin() + static_cast<std::ptrdiff_t>(index)); }
    void clear()
    {
        // Moving the pointers out first leaves this vector empty before any release runs. Code
        // triggered by a release then never reads entries already being released.
        std::vector<T> old;
        old.swap(_data);
        for (T object : old)
            object->release();
    }

    // Compares pointers, so two vectors are equal only when they hold the same objects in the same
    // order.
    bool equals(const Vector& other) const { return _data == other._data; }

private:
    void retainAll()
    {
        for (T object : _data)
            object->retain();
    }

    std::vector<T> _data;
};

} // namespace cocos2d
