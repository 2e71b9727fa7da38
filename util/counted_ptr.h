#ifndef UTIL_COUNTED_PTR_H
#define UTIL_COUNTED_PTR_H

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace util {

namespace detail {

// The count block shared by all holders of one object. Its destroy function
// knows the object as it was created, so the last holder destroys it through
// the right type even when it only knows a base class; it frees the block too.
// The block holds no pointer to its object: a block of make_counted holds the
// object itself, and only a block of an object made apart needs one. A font's
// glyphs and components are many small counted objects, and eight bytes more
// move most of them into the next 16-byte size of allocation.
struct count_block {
    int32_t count;
    void (*destroy)(count_block*);
};

// The block of an object made apart with new.
template <class T>
struct block_of_object : count_block {
    T* object;
};

// An object made with its count block by make_counted: one allocation instead
// of two.
template <class T>
struct block_with_object : count_block {
    alignas(T) unsigned char storage[sizeof(T)];

    T* object() { return std::launder(reinterpret_cast<T*>(storage)); }
};

template <class T>
void destroy_object(count_block* block) {
    auto* own = static_cast<block_of_object<T>*>(block);
    delete own->object;
    delete own;
}

template <class T>
void destroy_block_with_object(count_block* block) {
    auto* own = static_cast<block_with_object<T>*>(block);
    own->object()->~T();
    delete own;
}

// Out of line: destroys the object and frees the block of the last holder.
void destroy_block(count_block* block) noexcept;

}  // namespace detail

// Reference-counted owning pointer. Holders of a derived and of a base type can
// share one block; the typed pointer is kept beside the block so that base
// class adjustments stay correct.
template <class T>
class counted_ptr {
public:
    counted_ptr() noexcept = default;
    counted_ptr(std::nullptr_t) noexcept {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    explicit counted_ptr(U* object) {
        if (object != nullptr) {
            try {
                block_ = new detail::block_of_object<U>{{1, &detail::destroy_object<U>}, object};
            } catch (...) {
                delete object;
                throw;
            }
            object_ = object;
        }
    }

    counted_ptr(const counted_ptr& other) noexcept : block_(other.block_), object_(other.object_) { acquire(); }
    counted_ptr(counted_ptr&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    counted_ptr(const counted_ptr<U>& other) noexcept : block_(other.block_), object_(other.object_) {
        acquire();
    }

    ~counted_ptr() { release(); }

    // Takes the new holder first, so self-assignment is safe.
    counted_ptr& operator=(const counted_ptr& other) noexcept {
        if (other.block_ != nullptr) ++other.block_->count;
        release();
        block_ = other.block_;
        object_ = other.object_;
        return *this;
    }
    counted_ptr& operator=(counted_ptr&& other) noexcept {
        if (this != &other) {
            release();
            block_ = std::exchange(other.block_, nullptr);
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    void reset() noexcept {
        release();
        block_ = nullptr;
        object_ = nullptr;
    }

    T* get() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return block_ != nullptr; }
    int32_t use_count() const noexcept { return block_ != nullptr ? block_->count : 0; }

    friend bool operator==(const counted_ptr& a, const counted_ptr& b) noexcept { return a.object_ == b.object_; }
    friend bool operator!=(const counted_ptr& a, const counted_ptr& b) noexcept { return a.object_ != b.object_; }

private:
    template <class U>
    friend class counted_ptr;
    template <class U, class... Args>
    friend counted_ptr<U> make_counted(Args&&... args);

    void acquire() noexcept {
        if (block_ != nullptr) ++block_->count;
    }
    void release() noexcept {
        if (block_ != nullptr && --block_->count == 0) detail::destroy_block(block_);
    }

    detail::count_block* block_ = nullptr;
    T* object_ = nullptr;
};

template <class T, class... Args>
counted_ptr<T> make_counted(Args&&... args) {
    auto* block = new detail::block_with_object<T>;
    T* object;
    try {
        object = new (block->storage) T(std::forward<Args>(args)...);
    } catch (...) {
        delete block;
        throw;
    }
    block->count = 1;
    block->destroy = &detail::destroy_block_with_object<T>;
    counted_ptr<T> result;
    result.block_ = block;
    result.object_ = object;
    return result;
}

}  // namespace util

#endif
