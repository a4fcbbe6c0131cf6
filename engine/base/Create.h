#pragma once
// The create pattern of the engine's objects: allocate, initialise, hand the object to the
// autorelease pool; null (and nothing leaked) when initialisation fails.
#include <utility>

namespace eng {

template <class T, class Init> T* createWith(Init&& init) {
    T* object = new T();
    if (std::forward<Init>(init)(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

template <class T> T* createAndInit() {
    return createWith<T>([](T* object) { return object->init(); });
}

} // namespace eng
