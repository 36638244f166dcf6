// The reference count of a COM object of ours: it starts with its
// creator's reference and the object is deleted with the last one.
#pragma once

#include <windows.h>

#include <atomic>

class ComRefCount {
public:
    ULONG Add() { return ++refs_; }
    template <class Object>
    ULONG Release(Object* object) {
        const ULONG left = --refs_;
        if (left == 0) delete object;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};
