// The editing control's drag handling in process, with the real wexa109
// behind a host of the same shape as wexa's: the exact replies to
// DM_DRAGOVER, a drag from the control itself, DM_DROP with names that do
// not fit, and what survives the replacement of the control by a drop or
// by New.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "backend.h"
#include "core.h"
#include "pm/pm.h"
#include "state.h"
#include "testing.h"

namespace {

// The window procedures below receive no argument of their own, so they reach the state through
// this global. SetUp makes it before the first window exists, and TearDown deletes it after the
// last one is gone.
PEDITORSTATE gState;

MRESULT EXPENTRY HostEdit(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return ZQMLEPROCDLL(hwnd, msg, mp1, mp2, gState);
}
// A replaced control arrives here in mp2 and is subclassed before the message goes on. Without
// this step the new control would not pass its messages to HostEdit and would stop answering
// drags.
MRESULT EXPENTRY HostFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_NEWEDIT) gState->pfnEditProc = WinSubclassWindow(HWNDFROMMP(mp2), HostEdit);
    return ZQNEWFRPROCDLL(hwnd, msg, mp1, mp2, gState);
}
MRESULT EXPENTRY Client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return ZQCLIENTPROCDLL(hwnd, msg, mp1, mp2, gState);
}

// The count is a running total, so tests take it before an action and compare the difference. atoi
// stops at the first character after the digits, and 7 is the length of "alarms=".
int Alarms() {
    std::string d = pm::test::Dump();
    return std::atoi(d.c_str() + d.find("alarms=") + 7);
}

// A drag of one item, as another program's drag is made.
struct Item {
    // Null once OnlySourceHolds has freed the record, which keeps the destructor from freeing it a
    // second time.
    PDRAGINFO p = nullptr;
    Item(const std::string& container, const std::string& source, const char* type, const char* rmf, USHORT usOperation,
         HWND hwndSource = NULLHANDLE) {
        p = DrgAllocDraginfo(1);
        DRAGITEM it{};
        it.hstrType = DrgAddStrHandle(type);
        it.hstrRMF = DrgAddStrHandle(rmf);
        it.hstrContainerName = DrgAddStrHandle(container.c_str());
        it.hstrSourceName = DrgAddStrHandle(source.c_str());
        // The record takes over the item's values, so the local item may go out of scope while its
        // string handles live on until they are deleted through the record.
        DrgSetDragitem(p, &it, sizeof it, 0);
        p->usOperation = usOperation;
        p->hwndSource = hwndSource;
    }
    ~Item() {
        if (!p) return;
        // The strings go first, because their handles are found through the record that the next
        // call frees.
        DrgDeleteDraginfoStrHandles(p);
        DrgFreeDraginfo(p);
    }
    // True when the source's own hold is all that keeps the record: the
    // target gave back every access it took. Frees the record.
    bool OnlySourceHolds() {
        // After the source's own free, a further access must fail. If a target had kept its
        // access, the record would still exist and the access would succeed. The item cannot be
        // used for another drag after this call.
        DrgDeleteDraginfoStrHandles(p);
        bool freed = DrgFreeDraginfo(p);
        bool gone = !DrgAccessDraginfo(p);
        p = nullptr;
        return freed && gone;
    }
};

// Each test gets its own message queue, state, frame, client and editing control, so colours,
// names and the loaded pointer do not carry over from one test to the next.
class EditorDrop : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/wexadrop-XXXXXX";
        dir_ = mkdtemp(tmpl);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        // The state must be in place before the window is created, since Client already receives
        // messages during creation and hands the state on.
        gState = new EditorState{};
        gState->hab = hab_;
        gState->cTabChars = 5;
        WinRegisterClass(hab_, "DropClient", Client, CS_SIZEREDRAW, 0);
        ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER;
        gState->hwndFrame =
            WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "DropClient", "Wexa", 0, 0, 0, &gState->hwndClient);
        WinSetWindowPos(gState->hwndFrame, HWND_TOP, 100, 100, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        gState->hwndEdit = WinCreateWindow(gState->hwndClient, WC_MLE, "", WS_VISIBLE, 0, 20, 380, 250,
                                           gState->hwndClient, HWND_TOP, 3000, NULL, NULL);
        WinSendMsg(gState->hwndEdit, MLM_FORMAT, MPFROMSHORT(MLFIE_CFTEXT), MPVOID);
        // The first control is subclassed by hand. Those that replace it go through HostFrame,
        // which does the same when it gets WM_NEWEDIT.
        gState->pfnEditProc = WinSubclassWindow(gState->hwndEdit, HostEdit);
        gState->pfnFrameProc = WinSubclassWindow(gState->hwndFrame, HostFrame);
        WinSetFocus(HWND_DESKTOP, gState->hwndEdit);
        // Handles what creation and the focus change have posted, so that it does not run in the
        // middle of a test.
        pm::test::RunUntilIdle(hab_);
    }
    void TearDown() override {
        // The windows go first, while the state their procedures use still exists. The queue and
        // the anchor block can be given up only after that.
        WinDestroyWindow(gState->hwndFrame);
        delete gState;
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        return dir_ + "/" + name;
    }
    // The editing control's text as the dump shows it.
    std::string Text() {
        std::string d = pm::test::Dump();
        // The search uses the handle now in the state, so after a replacement it finds the new
        // control and not a leftover of the old one.
        size_t at = d.find("hwnd=" + std::to_string(gState->hwndEdit) + " class=WC_MLE");
        if (at == std::string::npos) return "(no control)";
        size_t a = d.find("text=\"", at) + 6;
        // The text ends at the quote followed by " len=", so a quote inside the text does not cut
        // it short.
        return d.substr(a, d.find("\" len=", a) - a);
    }
    MRESULT Over(const Item& item) { return WinSendMsg(gState->hwndEdit, DM_DRAGOVER, MPFROMP(item.p), MPVOID); }
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::string dir_;
};

// Sends DM_DRAGOVER straight to the control and compares both halves of the reply, the indicator
// and the operation. A refusal for the operation carries 0 as its operation and makes no sound.
TEST_F(EditorDrop, DragOverRepliesAsTheTableSays) {
    struct Case {
        USHORT usOperation;
        USHORT usIndicator, usDefault;
    } cases[] = {
        {DO_COPY, DOR_DROP, DO_COPY},
        {DO_UNKNOWN, DOR_DROP, DO_COPY},
        {DO_LINK, DOR_DROP, DO_LINK},
        {DO_MOVE, DOR_DROP, DO_MOVE},
        {DO_DEFAULT, DOR_DROP, DO_MOVE},
        {DO_CREATE, DOR_NODROPOP, 0},
        // Not in the table: refused for the operation, like creating.
        {0x0060, DOR_NODROPOP, 0},
    };
    for (const Case& c : cases) {
        Item item(dir_ + "/", "a.txt", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", c.usOperation);
        int before = Alarms();
        EXPECT_EQ(Over(item), MRFROM2SHORT(c.usIndicator, c.usDefault)) << std::hex << c.usOperation;
        EXPECT_EQ(Alarms(), before) << std::hex << c.usOperation;
        // The control must release its access to the record with every reply, also when it
        // refuses; otherwise the source's record would outlive the drag.
        EXPECT_TRUE(item.OnlySourceHolds()) << std::hex << c.usOperation;
    }
    // Pointer 102 is loaded once, at the first drag that is taken, and kept.
    EXPECT_NE(gState->hptrDrop, NULLHANDLE);
    // A second drag must find the same handle. A different one would mean that the pointer is
    // loaded anew for every drag.
    HPOINTER first = gState->hptrDrop;
    Item again(dir_ + "/", "a.txt", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", DO_COPY);
    Over(again);
    EXPECT_EQ(gState->hptrDrop, first);
}

// Type, format, mechanism, source window and name lengths are varied one at a time against a drag
// that is taken. The limits come in pairs: 259 and 260 for the folder, 79 and 80 for the name,
// since the ending zero needs one byte of 260 and of 80.
TEST_F(EditorDrop, RefusedDragsSoundTheAlarmEachTime) {
    struct Case {
        const char* what;
        const char* type;
        const char* rmf;
        bool fromItself;
        size_t cchContainer, cchSource;  // lengths of the names
        bool taken;
    } cases[] = {
        {"a document", "Document", "<DRM_OS2FILE,DRF_TEXT>", false, 10, 5, true},
        {"several types", "Bitmap,Plain Text", "(DRM_PRINT,DRM_OS2FILE)x(DRF_UNKNOWN,DRF_TEXT)", false, 10, 5, true},
        {"another type", "Bitmap", "<DRM_OS2FILE,DRF_TEXT>", false, 10, 5, false},
        {"another format", DRT_TEXT, "<DRM_OS2FILE,DRF_UNKNOWN>", false, 10, 5, false},
        {"another mechanism", DRT_TEXT, "<DRM_PRINT,DRF_TEXT>", false, 10, 5, false},
        {"from the control itself", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", true, 10, 5, false},
        {"a folder of 259", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", false, 259, 5, true},
        {"a folder of 260", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", false, 260, 5, false},
        {"a name of 79", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", false, 10, 79, true},
        {"a name of 80", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", false, 10, 80, false},
    };
    for (const Case& c : cases) {
        std::string container(c.cchContainer, 'd');
        // Overwriting the ends keeps the length while making the name look like a folder: a length
        // of 10 gives "/dddddddd/".
        container.front() = container.back() = '/';
        Item item(container, std::string(c.cchSource, 'n'), c.type, c.rmf, DO_DEFAULT,
                  c.fromItself ? gState->hwndEdit : NULLHANDLE);
        int before = Alarms();
        MRESULT mr = Over(item);
        // The same message again, because a refusal must sound each time it is given, hence the
        // difference of 2 below. In the scripted runs the count grows once for each position
        // instead.
        Over(item);
        if (c.taken) {
            EXPECT_EQ(mr, MRFROM2SHORT(DOR_DROP, DO_MOVE)) << c.what;
            EXPECT_EQ(Alarms(), before) << c.what;
        } else {
            // Only the indicator is compared, as the operation in the other half has no meaning
            // when the drop is refused.
            EXPECT_EQ(SHORT1FROMMR(mr), DOR_NODROP) << c.what;
            EXPECT_EQ(Alarms(), before + 2) << c.what;
        }
        EXPECT_TRUE(item.OnlySourceHolds()) << c.what;
    }
    // A record that is no drag at all.
    DRAGINFO fake{};
    int before = Alarms();
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(gState->hwndEdit, DM_DRAGOVER, MPFROMP(&fake), MPVOID)), DOR_NODROP);
    EXPECT_EQ(Alarms(), before + 1);
}

// A drag that starts in the editing control itself and ends there.
TEST_F(EditorDrop, ADragFromTheControlItselfIsRefusedAndNotDropped) {
    std::string a = Put("a.txt", "A");
    WinSendMsg(gState->hwndEdit, MLM_INSERT, MPFROMP("eigener Text"), MPVOID);
    PDRAGINFO p = DrgAllocDraginfo(1);
    DRAGITEM it{};
    it.hstrType = DrgAddStrHandle(DRT_TEXT);
    it.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>");
    it.hstrContainerName = DrgAddStrHandle((dir_ + "/").c_str());
    it.hstrSourceName = DrgAddStrHandle("a.txt");
    DrgSetDragitem(p, &it, sizeof it, 0);
    SWP swp;
    WinQueryWindowPos(gState->hwndEdit, &swp);
    // A point 50 pixels in from the control's lower left corner. The position is relative to the
    // client window, so with the control at 0, 20 it is 50, 70 there before it is mapped to the
    // screen.
    POINTL ptl{swp.x + 50, swp.y + 50};
    WinMapWindowPoints(gState->hwndClient, HWND_DESKTOP, &ptl, 1);
    std::string err;
    // The pointer has to be over the control before the drag starts, so that the control is the
    // target asked.
    ASSERT_EQ(pm::test::RunScript(hab_, "move " + std::to_string(ptl.x) + " " + std::to_string(ptl.y) + "\n", &err), 0)
        << err;
    int before = Alarms();
    // The release ends the drag; it is queued before the drag starts.
    pm::Event up;
    up.type = pm::EventType::MouseButton;
    up.button = 1;
    up.down = false;
    up.x = int(ptl.x);
    up.y = int(ptl.y);
    // DrgDrag does not return until the button is released, so the release must already be waiting
    // in the queue.
    pm::headless::PushEvent(up);
    HWND hwndEdit = gState->hwndEdit;
    EXPECT_EQ(DrgDrag(hwndEdit, p, nullptr, 0, VK_ENDDRAG, nullptr), NULLHANDLE);
    // One alarm shows that the control was asked about the drag and refused it; with none, the
    // null result above could also mean that no target was found.
    EXPECT_EQ(Alarms(), before + 1);
    EXPECT_EQ(gState->hwndEdit, hwndEdit);
    EXPECT_EQ(Text(), "eigener Text");
    EXPECT_STREQ(gState->szFileName, "");
    DrgDeleteDraginfoStrHandles(p);
    DrgFreeDraginfo(p);
}

TEST_F(EditorDrop, DropOfANameThatDoesNotFitLoadsNothing) {
    WinSendMsg(gState->hwndEdit, MLM_INSERT, MPFROMP("bleibt"), MPVOID);
    // A changed text would normally bring up the question about saving. Marking it here shows that
    // the length check comes before the question.
    WinSendMsg(gState->hwndEdit, MLM_SETCHANGED, MPFROMSHORT(TRUE), MPVOID);
    struct Case {
        size_t cchContainer, cchSource;
    } cases[] = {{260, 5}, {10, 80}, {400, 200}};
    // The cases exceed the folder's limit, the name's limit and both. DM_DROP is sent without a
    // drag before it, so the control has to check the lengths again by itself.
    for (const Case& c : cases) {
        std::string container(c.cchContainer, 'd');
        container.front() = container.back() = '/';
        Item item(container, std::string(c.cchSource, 'n'), DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", DO_DEFAULT);
        int before = Alarms();
        // No question comes: the text is changed, yet nothing is asked.
        WinSendMsg(gState->hwndEdit, DM_DROP, MPFROMP(item.p), MPVOID);
        EXPECT_EQ(Alarms(), before + 1) << c.cchContainer << " " << c.cchSource;
        EXPECT_EQ(Text(), "bleibt");
        EXPECT_STREQ(gState->szFileName, "");
    }
}

// Both replacements of the editing control by an empty one, a drop and
// New, keep colours, font, word wrap, place and size, and subclass the new
// control as the old one was.
TEST_F(EditorDrop, ColoursFontAndWordWrapSurviveTheDropAndNew) {
    std::string b = Put("b.txt", "Datei B");
    struct Case {
        const char* what;
        bool fDrop;  // a dropped file, else the command New
        const char* text;  // the new control's text
        std::string name;  // szFileName afterwards
    } cases[] = {{"drop", true, "Datei B", b}, {"New", false, "", ""}};
    // Both cases run on the same window in turn: New replaces the control that the drop has made,
    // which also tests a second replacement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinSendMsg(gState->hwndEdit, MLM_SETTEXTCOLOR, MPFROMLONG(CLR_DARKBLUE), MPVOID);
        WinSendMsg(gState->hwndEdit, MLM_SETBACKCOLOR, MPFROMLONG(CLR_YELLOW), MPVOID);
        WinSendMsg(gState->hwndEdit, MLM_SETWRAP, MPFROMSHORT(TRUE), MPVOID);
        FATTRS fat{};
        // The caller states the size of the structure before the query, as for the other two font
        // queries below.
        fat.usRecordLength = sizeof fat;
        WinSendMsg(gState->hwndEdit, MLM_QUERYFONT, MPFROMP(&fat), MPVOID);
        strcpy(fat.szFacename, "Courier");
        fat.lMaxBaselineExt = 20;
        fat.lAveCharWidth = 9;
        WinSendMsg(gState->hwndEdit, MLM_SETFONT, MPFROMP(&fat), MPVOID);
        // The font is read back instead of being compared with the one asked for, since the
        // control may settle on a nearby size. What counts is that the new control has the font
        // the old one really used.
        FATTRS before{};
        before.usRecordLength = sizeof before;
        WinSendMsg(gState->hwndEdit, MLM_QUERYFONT, MPFROMP(&before), MPVOID);
        SWP swpBefore{};
        WinQueryWindowPos(gState->hwndEdit, &swpBefore);
        HWND old = gState->hwndEdit;
        if (c.fDrop) {
            Item item(dir_ + "/", "b.txt", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", DO_DEFAULT);
            // The handle is taken from the saved copy, because the state's own changes while this
            // message is handled.
            EXPECT_EQ(WinSendMsg(old, DM_DROP, MPFROMP(item.p), MPVOID), MRESULT(0));
        } else {
            WinSendMsg(gState->hwndFrame, WM_COMMAND, MPFROMSHORT(1002), MPVOID);
        }
        // Lets posted messages finish before the new control is examined.
        pm::test::RunUntilIdle(hab_);
        EXPECT_NE(gState->hwndEdit, old);
        EXPECT_FALSE(WinIsWindow(hab_, old));
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(std::string(gState->szFileName), c.name);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(gState->hwndEdit, MLM_QUERYTEXTCOLOR, MPVOID, MPVOID)), ULONG(CLR_DARKBLUE));
        EXPECT_EQ(LONGFROMMR(WinSendMsg(gState->hwndEdit, MLM_QUERYBACKCOLOR, MPVOID, MPVOID)), ULONG(CLR_YELLOW));
        EXPECT_NE(LONGFROMMR(WinSendMsg(gState->hwndEdit, MLM_QUERYWRAP, MPVOID, MPVOID)), 0u);
        // Filling the new control must not count as a change, or the next drop or New would ask
        // about saving.
        EXPECT_EQ(LONGFROMMR(WinSendMsg(gState->hwndEdit, MLM_QUERYCHANGED, MPVOID, MPVOID)), 0u);
        FATTRS after{};
        after.usRecordLength = sizeof after;
        WinSendMsg(gState->hwndEdit, MLM_QUERYFONT, MPFROMP(&after), MPVOID);
        EXPECT_STREQ(after.szFacename, before.szFacename);
        EXPECT_EQ(after.lMaxBaselineExt, before.lMaxBaselineExt);
        SWP swpAfter{};
        WinQueryWindowPos(gState->hwndEdit, &swpAfter);
        EXPECT_EQ(swpAfter.x, swpBefore.x);
        EXPECT_EQ(swpAfter.y, swpBefore.y);
        EXPECT_EQ(swpAfter.cx, swpBefore.cx);
        EXPECT_EQ(swpAfter.cy, swpBefore.cy);
        EXPECT_EQ(WinQueryWindow(gState->hwndEdit, QW_PARENT), gState->hwndClient);
        EXPECT_EQ(WinQueryWindow(gState->hwndEdit, QW_OWNER), gState->hwndClient);
        // The same id that SetUp gave the first control, so code that looks the control up by id
        // still finds it.
        EXPECT_EQ(WinQueryWindowUShort(gState->hwndEdit, QWS_ID), 3000);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), gState->hwndEdit);
        // The new control is subclassed again: it answers drags as the old one did.
        Item next(dir_ + "/", "b.txt", DRT_TEXT, "<DRM_OS2FILE,DRF_TEXT>", DO_COPY);
        EXPECT_EQ(WinSendMsg(gState->hwndEdit, DM_DRAGOVER, MPFROMP(next.p), MPVOID), MRFROM2SHORT(DOR_DROP, DO_COPY));
    }
}

}  // namespace
