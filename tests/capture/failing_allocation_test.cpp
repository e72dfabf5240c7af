// The memory that runs out for the tests of an allocation that finds none
// (FailingAllocation), through each form of operator new the program
// allocates with: the allocation it names is the one that fails, each
// counted once, and what the others give back is released by the matching
// operator delete, which a sanitizer checks against the allocation.
#include "support/FailingAllocation.h"

#include <gtest/gtest.h>

#include <new>

namespace {

constexpr size_t kBytes = 16;

// One allocation of kBytes through a form of operator new, released at
// once: false when it found no memory. Called as functions, which the
// compiler may not leave out as it may a new-expression whose object is
// never used.
const struct {
    const char* name;
    bool (*allocates)();
} kForms[] = {
    {"new",
     [] {
         try {
             ::operator delete(::operator new(kBytes));
             return true;
         } catch (const std::bad_alloc&) {
             return false;
         }
     }},
    {"new[]",
     [] {
         try {
             ::operator delete[](::operator new[](kBytes));
             return true;
         } catch (const std::bad_alloc&) {
             return false;
         }
     }},
    {"nothrow new",
     [] {
         void* memory = ::operator new(kBytes, std::nothrow);
         ::operator delete(memory);
         return memory != nullptr;
     }},
    {"nothrow new[]",
     [] {
         void* memory = ::operator new[](kBytes, std::nothrow);
         ::operator delete[](memory);
         return memory != nullptr;
     }},
};

TEST(FailingAllocationTest, TheAllocationNamedFailsThroughEveryFormAndNoOther)
{
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.name);
        {
            const FailingAllocation noMemory = FailingAllocation::nth(2);
            EXPECT_TRUE(form.allocates());
            EXPECT_FALSE(noMemory.failed());
            EXPECT_FALSE(form.allocates());
            EXPECT_TRUE(noMemory.failed());
            EXPECT_TRUE(form.allocates()) << "only one allocation fails";
        }
        {
            const FailingAllocation noMemory = FailingAllocation::ofAtLeast(kBytes + 1);
            EXPECT_TRUE(form.allocates());
            EXPECT_FALSE(noMemory.failed());
        }
        {
            const FailingAllocation noMemory = FailingAllocation::ofAtLeast(kBytes);
            EXPECT_FALSE(form.allocates());
            EXPECT_TRUE(noMemory.failed());
        }
        {
            const FailingAllocation noMemory = FailingAllocation::nth(1);
        }
        EXPECT_TRUE(form.allocates()) << "memory comes back once the failing allocation is gone";
    }
}

} // namespace
