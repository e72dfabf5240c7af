/*
 * Checks reference counting and the value types built on it: Ref retain and release,
 * autorelease-pool drains, Vector's one reference per stored element, Data copy and move, and
 * Value conversions. Tracked keeps a static live-instance count, so each test can see exactly when
 * an object is deleted. RefTest clears the current pool around every test so that objects left
 * over from earlier tests cannot change the counts.
 */
#include <gtest/gtest.h>

#include "cocos2d.h"

using namespace cocos2d;

namespace {

// Counts live instances so tests can see when one is deleted.
class Tracked : public Ref {
public:
    static int alive;
    // The object starts with count 1, and that reference belongs to the pool, so it lives until
    // the pool is cleared unless something else retains it.
    static Tracked* create()
    {
        auto* t = new Tracked();
        t->autorelease();
        return t;
    }
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};
// Reset to 0 by RefTest::SetUp.
int Tracked::alive = 0;

class RefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool is cleared before the counter is zeroed, because objects deleted by the clear
        // decrement alive; in the other order a leftover could push the count below zero.
        AutoreleasePool::getCurrent()->clear();
        Tracked::alive = 0;
    }
    void TearDown() override { AutoreleasePool::getCurrent()->clear(); }
};

} // namespace

// Without a pool, new gives count 1. Retain takes it to 2 and release back to 1, so the object is
// still alive; the second release reaches 0 and deletes it.
TEST_F(RefTest, ReleaseDeletesAtZeroAndRetainDefers)
{
    auto* t = new Tracked();
    EXPECT_EQ(t->getReferenceCount(), 1u);
    t->retain();
    t->release();
    EXPECT_EQ(Tracked::alive, 1);
    t->release();
    EXPECT_EQ(Tracked::alive, 0);
}

// Clearing releases each pooled object once. dropped goes from 1 to 0 and is deleted; kept goes
// from 2 to 1 and survives. Afterwards the pool holds nothing.
TEST_F(RefTest, PoolDrainReleasesOnceAndKeepsRetainedObjects)
{
    Tracked* dropped = Tracked::create();
    Tracked* kept = Tracked::create();
    kept->retain();
    EXPECT_TRUE(AutoreleasePool::getCurrent()->contains(dropped));
    EXPECT_EQ(Tracked::alive, 2);

    AutoreleasePool::getCurrent()->clear();
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(AutoreleasePool::getCurrent()->getObjectCount(), 0u);

    kept->release();
    EXPECT_EQ(Tracked::alive, 0);
}

// Trace for a: it starts at 1 (the pool), and two pushBacks take it to 3. Copying v adds one
// reference per element, and a appears twice, so 5. eraseObject with true removes both copies from
// v, giving 3, and leaves only b. The move adds nothing, so moved is [a, b, a]. At the end of the
// scope every Vector has let go, a is back to 1, and the clear deletes both objects.
TEST_F(RefTest, VectorHoldsOneReferencePerElement)
{
    Tracked* a = Tracked::create();
    Tracked* b = Tracked::create();
    {
        Vector<Tracked*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(a);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Vector<Tracked*> copy = v;
        EXPECT_EQ(a->getReferenceCount(), 5u);
        v.eraseObject(a, true);
        EXPECT_EQ(v.size(), 1u);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Vector<Tracked*> moved = std::move(copy);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(moved.getIndex(b), 1);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    AutoreleasePool::getCurrent()->clear();
    EXPECT_EQ(Tracked::alive, 0);
}

// A default Data is null. The copy constructor duplicates the bytes, so the pointers differ. A
// move leaves its source null. Copying zero bytes still leaves the Data null, with size 0.
TEST_F(RefTest, DataCopiesAndTreatsEmptyAsNull)
{
    const unsigned char bytes[] = {0, 1, 2, 255};
    Data data;
    EXPECT_TRUE(data.isNull());
    data.copy(bytes, sizeof(bytes));
    Data copy = data;
    ASSERT_EQ(copy.getSize(), 4u);
    EXPECT_NE(copy.getBytes(), data.getBytes());
    EXPECT_EQ(copy.getBytes()[3], 255);
    Data moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved.getSize(), 4u);
    Data empty;
    empty.copy(bytes, 0);
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getSize(), 0u);
}

// A numeric string parses to an int and an int formats as decimal text. A non-zero int is true and
// the string "false" is false. 2.5 widens to double exactly. A default Value is null and reads as
// int 0.
TEST_F(RefTest, ValueConvertsBetweenKinds)
{
    EXPECT_EQ(Value("42").asInt(), 42);
    EXPECT_EQ(Value(16384).asString(), "16384");
    EXPECT_TRUE(Value(1).asBool());
    EXPECT_FALSE(Value("false").asBool());
    EXPECT_DOUBLE_EQ(Value(2.5f).asDouble(), 2.5);
    EXPECT_TRUE(Value().isNull());
    EXPECT_EQ(Value().asInt(), 0);
}
