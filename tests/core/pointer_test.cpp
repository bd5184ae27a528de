// Mouse pointers: system pointers, pointers loaded from the program's
// resources, the pointer shown (and named in the dump), and destruction.
#include <algorithm>

#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

class Pointers : public CoreTest {
protected:
    std::string Shown() {
        std::string d = pm::test::Dump();
        return d.substr(8, d.find(' ') - 8);
    }
};

TEST_F(Pointers, SystemPointersHaveHandlesAndNames) {
    struct Case {
        LONG id;
        const char* name;
    };
    const Case cases[] = {{SPTR_ARROW, "SPTR_ARROW"},     {SPTR_TEXT, "SPTR_TEXT"},        {SPTR_WAIT, "SPTR_WAIT"},
                          {SPTR_SIZEWE, "SPTR_SIZEWE"},   {SPTR_SIZENS, "SPTR_SIZENS"},    {SPTR_MOVE, "SPTR_MOVE"},
                          {SPTR_ILLEGAL, "SPTR_ILLEGAL"}, {SPTR_SIZENWSE, "SPTR_SIZENWSE"}};
    std::vector<HPOINTER> seen;
    for (const auto& c : cases) {
        HPOINTER h = WinQuerySysPointer(HWND_DESKTOP, c.id, FALSE);
        ASSERT_NE(h, NULLHANDLE) << c.name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0) << c.name;
        seen.push_back(h);
        ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, h));
        EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), h);
        EXPECT_EQ(Shown(), c.name);
    }
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 0, FALSE), NULLHANDLE);
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 999, FALSE), NULLHANDLE);
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0x10abcdef));
}

TEST_F(Pointers, ResourcePointersLoadShowAndGo) {
    HPOINTER h = WinLoadPointer(HWND_DESKTOP, 0, 102);
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 4711), NULLHANDLE);  // no such resource
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, h));
    EXPECT_EQ(Shown(), "102");
    // Destroying the pointer shown brings back the arrow; the handle is dead.
    EXPECT_TRUE(WinDestroyPointer(h));
    EXPECT_EQ(Shown(), "SPTR_ARROW");
    EXPECT_FALSE(WinDestroyPointer(h));
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, h));
    // A new load gets a handle of its own even in the same slot.
    HPOINTER again = WinLoadPointer(HWND_DESKTOP, 0, 102);
    ASSERT_NE(again, NULLHANDLE);
    EXPECT_NE(again, h);
    EXPECT_TRUE(WinDestroyPointer(again));
}

}  // namespace
