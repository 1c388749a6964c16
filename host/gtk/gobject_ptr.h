// Owning reference to a GObject: unrefs on destruction, never copied implicitly.
#pragma once

#include <glib-object.h>

#include <utility>

namespace vantrell {

template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller already owns.
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a reference of its own.
    static GObjectPtr retain(T* object) {
        if (object) g_object_ref(object);
        return GObjectPtr(object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void reset() {
        if (m_object) g_object_unref(m_object);
        m_object = nullptr;
    }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

}  // namespace vantrell
