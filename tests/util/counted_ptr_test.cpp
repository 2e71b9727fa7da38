/*
 * Checks how many holders a counted_ptr reports and that the object held is destroyed exactly
 * once, after the last holder lets go. The tracked types count their destruction through a pointer
 * to an int on the test's stack, which can still be read when the object is gone. Inner scopes end
 * the local holders before the final count is compared.
 */
#include "util/counted_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Tracked {
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    virtual ~Tracked() { ++*destroyed; }
    int* destroyed;
};

struct Derived : Tracked {
    using Tracked::Tracked;
};

TEST(CountedPtr, DestroysTheObjectOnceAfterCopiesAndAssignments) {
    int destroyed = 0;
    {
        util::counted_ptr<Tracked> a(new Tracked(&destroyed));
        util::counted_ptr<Tracked> b = a;
        util::counted_ptr<Tracked> c;
        c = b;
        util::counted_ptr<Tracked>& alias = c;
        c = alias;  // self-assignment keeps the object
        EXPECT_EQ(a.use_count(), 3);
        // Of the three holders a and c remain, so nothing may be destroyed yet.
        b.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CountedPtr, NullObjectGivesNullHolder) {
    util::counted_ptr<Tracked> p(static_cast<Tracked*>(nullptr));
    EXPECT_FALSE(p);
    EXPECT_EQ(p.use_count(), 0);
}

TEST(CountedPtr, BaseHolderSharesTheBlockAndDestroysThroughTheDerivedType) {
    int destroyed = 0;
    util::counted_ptr<Derived> derived(new Derived(&destroyed));
    {
        util::counted_ptr<Tracked> base = derived;
        EXPECT_EQ(derived.use_count(), 2);
        EXPECT_EQ(base.get(), derived.get());
    }
    derived.reset();
    EXPECT_EQ(destroyed, 1);
}

struct Front {
    int64_t padding = 0;
};

struct Plain {
    explicit Plain(int* destroyed) : destroyed(destroyed) {}
    ~Plain() { ++*destroyed; }
    int* destroyed;
};

// Front comes first, so the Plain part starts past the beginning of the object. Neither base has a
// virtual destructor: deleting through a Plain pointer would skip ~Made and leave madeDestroyed at
// 0.
struct Made : Front, Plain {
    Made(int* destroyed, int* madeDestroyed) : Plain(destroyed), madeDestroyed(madeDestroyed) {}
    ~Made() { ++*madeDestroyed; }
    int* madeDestroyed;
};

// Made with its block and held last through a base class without a virtual
// destructor, at another address than the object: the block still destroys
// the object as the type it was made as, once.
TEST(CountedPtr, MadeObjectHeldLastThroughAnOffsetBaseIsDestroyedAsMade) {
    int destroyed = 0;
    int madeDestroyed = 0;
    {
        util::counted_ptr<Made> made = util::make_counted<Made>(&destroyed, &madeDestroyed);
        util::counted_ptr<Plain> base = made;
        EXPECT_NE(static_cast<void*>(base.get()), static_cast<void*>(made.get()));
        made.reset();
        EXPECT_EQ(base.use_count(), 1);
        EXPECT_EQ(destroyed + madeDestroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(madeDestroyed, 1);
}

}  // namespace
