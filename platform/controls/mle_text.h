// The editing control's text engine: a balanced tree of byte chunks with
// per-node counts, character and line arithmetic over it, search with
// Unicode case folding, replace-all in one pass, and a many-levelled undo
// log. Pure C++ with no window-system dependency.
//
// Text model. Bytes are kept exactly as they were put in. A character is
//   - CR LF (one character, one line break), a lone CR, a lone LF,
//   - a valid UTF-8 sequence (no overlongs, surrogates or values past
//     U+10FFFF),
//   - any other single byte (a "bad" byte, shown as its code page 850
//     glyph).
// This decomposition is local: whether a byte starts a character depends on
// at most three bytes on either side. Every chunk starts where a character
// starts, so counts add up chunk by chunk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pm::mle {

// Counts of a piece of text.
struct Counts {
    uint64_t bytes = 0;
    uint64_t chars = 0;
    uint64_t breaks = 0;  // line breaks (CR LF, CR, LF)
    uint64_t bad = 0;  // single bytes that are not valid UTF-8
};

// ---- Character decomposition of a byte string ------------------------
// Length (1..4) of the character starting at p, given `avail` bytes there.
int CharLen(const uint8_t* p, size_t avail);
// True when a character starts at s[x] in the decomposition of s from its
// start (x == s.size() counts as a start).
bool IsCharStart(std::string_view s, size_t x);
// Counts of characters that start in [from, to) of s.
Counts CountRange(std::string_view s, size_t from, size_t to);
// The Unicode value of the character at p (length len as CharLen gives):
// UTF-8 sequences decode, a single byte is read as code page 850, and
// CR LF gives kCrLf.
constexpr char32_t kCrLf = 0x110000;
char32_t CharValue(const uint8_t* p, int len);

// One edit of a batch: replace `del` bytes at byte offset `off` by `ins`.
struct Edit {
    uint64_t off = 0;
    uint64_t del = 0;
    std::string_view ins;
};

class Text;

// Bytes held in chunks outside any text: what Text::Splice takes out keeps
// the text's own chunks here (no copy), and a run spliced back into a text
// gives them back. Owns its chunks; frees them when it goes.
class Run {
public:
    Run() = default;
    ~Run();
    Run(Run&& o) noexcept;
    Run& operator=(Run&& o) noexcept;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    uint64_t Bytes() const { return bytes_; }
    bool Empty() const { return leaves_.empty(); }
    // The bytes end to end (for checks and small runs).
    std::string ToString() const;
    // Approximate bytes of memory held.
    size_t MemoryUsed() const;

private:
    friend class Text;
    void Free();
    std::vector<void*> leaves_;
    std::vector<Counts> counts_;
    uint64_t bytes_ = 0;
};

// Removals at least this long move their chunks into a Run rather than
// copying their bytes (the control and the undo log use it).
constexpr uint64_t kRunBytes = uint64_t(64) << 10;

class Text {
public:
    Text();
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    Counts Totals() const { return total_; }
    uint64_t Bytes() const { return total_.bytes; }
    uint64_t Chars() const { return total_.chars; }
    uint64_t Lines() const { return total_.breaks + 1; }
    // A text with no bad byte takes characters as UTF-8; any other text
    // takes code page 850 bytes.
    bool IsUtf8() const { return total_.bad == 0; }

    // Position arithmetic; arguments past the end are clamped.
    uint64_t ByteOfChar(uint64_t ch) const;
    // Number of characters that start before byte offset b.
    uint64_t CharOfByte(uint64_t b) const;
    // Line (from 0) of the character at position ch.
    uint64_t LineOfChar(uint64_t ch) const;
    // Position of the first character of a line (line clamped to the last).
    uint64_t CharOfLine(uint64_t line) const;
    // Byte offset of a line's start and of its end (before its break).
    uint64_t ByteOfLine(uint64_t line) const;
    uint64_t LineEndByte(uint64_t line) const;
    // The byte offset just past the character that starts at byte b.
    uint64_t NextCharByte(uint64_t b) const;
    // The start of the character that ends at byte b (b > 0).
    uint64_t PrevCharByte(uint64_t b) const;
    // The text's first line end ("\r\n", "\n" or "\r"), or "" when none.
    std::string FirstLineEnd() const;

    // Edits at byte offsets (clamped). They may cut through characters (undo
    // does); the decomposition around them follows the new bytes. Insert and
    // Append return false when memory runs out, leaving the text unchanged
    // (Append: holding what fitted, cut at a character start).
    bool Insert(uint64_t off, std::string_view s);
    void Erase(uint64_t off, uint64_t n);
    bool Append(std::string_view s);
    void Clear();
    // Replaces n bytes at off by the bytes of *ins (nullptr: none). Whole
    // chunks move rather than being copied: those of the removed range go
    // to *removed (nullptr: they are freed), those of *ins into the text,
    // leaving *ins empty; only the chunks at the two ends are rewritten.
    // Cost: one pass over the chunk list. False when memory runs out, with
    // the text and *ins unchanged.
    bool Splice(uint64_t off, uint64_t n, Run* removed, Run* ins);
    // Applies edits sorted by offset, not overlapping, in one pass over the
    // text (offsets refer to the text before the batch). Chunks without an
    // edit are kept as they are. The source may read this text ahead of the
    // edit it last gave while the batch runs.
    // Chunks that the pass has rewritten are reused for the new ones as it
    // goes, so the text needs little more memory than its larger form. When
    // memory runs out partway the pass stops between two edits: the text
    // then holds the first *applied edits, and false is returned.
    struct EditSource {
        virtual ~EditSource() = default;
        virtual bool Next(Edit* e) = 0;
    };
    bool ApplyBatch(EditSource& edits, uint64_t* applied = nullptr);
    bool ApplyBatch(const std::vector<Edit>& edits);
    // The same for a batch that touches few chunks: each chunk with edits
    // well inside it is rewritten where it is, the rest are applied one by
    // one. Cost: the chunks touched, not the whole text.
    bool ApplyInPlace(const std::vector<Edit>& edits);
    // True when ApplyInPlace would do every edit inside its chunk, leaving
    // none to be done one by one: then it cannot run out of memory, while
    // one by one it could stop with the text half edited and no count of
    // what was done. A batch that does not fit goes through ApplyBatch.
    bool FitsInPlace(const std::vector<Edit>& edits) const;

    // Copies up to n bytes from off; returns the number copied.
    size_t Read(uint64_t off, char* out, size_t n) const;
    std::string Substr(uint64_t off, uint64_t n) const;
    uint8_t ByteAt(uint64_t off) const;

    // Walks the chunks from a byte offset: calls fn(ptr, len, offset) for
    // each piece until fn returns false or the text ends.
    template <class F>
    void ForEachChunk(uint64_t from, F&& fn) const;

    // Structural check for tests: every count, the chunk-start rule, the
    // tree shape. Returns an empty string when all holds.
    std::string Check() const;
    // Number of chunks and approximate bytes of memory held.
    size_t ChunkCount() const;
    size_t MemoryUsed() const;

    struct Node;
    struct Leaf;
    struct Entry;
    // A way from the root to a chunk, with the counts before the chunk.
    static constexpr int kMaxDepth = 16;
    struct Path {
        Node* node[kMaxDepth];
        int idx[kMaxDepth];
        int depth = 0;
        Counts before;
        Leaf* leaf = nullptr;
    };
    enum Field { kBytes = 0, kChars = 1, kBreaks = 2 };
    // Descends to the chunk holding unit `target` of a field (0 bytes,
    // 1 chars, 2 breaks); the end of the text lands in the last chunk.
    void Descend(int field, uint64_t target, Path* p) const;
    // Moves a path to the next chunk; false at the end.
    bool NextLeaf(Path& p) const;

private:
    friend class Snapshot;
    void Propagate(Path& p, const Counts& delta, int below);
    bool ReplaceAt(Path& p, int d, std::vector<Entry>& items);
    void AfterShrink(Path& p);
    void FixJunctionAt(uint64_t junction);
    bool LeafInsert(Path& p, uint64_t local, std::string_view s);
    void PushRight(Path& p, Entry e);
    void FreeTree(void* n, int height, bool leaves);
    void FreeAll();
    bool Rebuild(std::vector<Entry>& leaves);
    void CheckNode(const Node* n, int height, const Counts& expect, std::string* why, std::string* prevTail) const;

    Node* root_ = nullptr;
    int height_ = 1;  // levels of inner nodes; the root is one
    Counts total_;
    size_t chunks_ = 0;
    size_t nodes_ = 1;
};

// The text as it stood at one moment, holding the text's chunks in order
// rather than a copy of their bytes, so that it is taken in a moment
// however long the text. While a snapshot is being read its chunks stay as
// they are: an edit that would write into one writes into a copy that takes
// its place in the text, and a chunk the text (or a run) gives up then is
// freed only once no snapshot reads any more. Only the chunks edited
// meanwhile are copied.
//
// A snapshot is taken and destroyed on the thread that edits texts; one
// other thread may read it meanwhile (Read and EndRead), and nothing else.
class Snapshot {
public:
    // The text as it is now; nullptr when memory runs out.
    static std::unique_ptr<Snapshot> Take(const Text& t);
    // Destroyed once its reading has ended (Read gave 0, or EndRead).
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    uint64_t Bytes() const { return bytes_; }
    // The next bytes, up to n; 0 at the end, which ends the reading.
    size_t Read(char* out, size_t n);
    // Ends the reading before the end; Read gives nothing more.
    void EndRead();
    // Waits until every snapshot's reading has ended; afterwards no chunk
    // stays frozen and what waited to be freed is freed. Edits call it when
    // memory for a copy runs out, so that they can write where they are.
    static void WaitForReaders();
    // Snapshots being read now, and chunks waiting to be freed (for tests).
    static size_t Reading();
    static size_t Waiting();

private:
    Snapshot() = default;
    struct Piece {
        const void* leaf;
        size_t len;
    };
    std::vector<Piece> pieces_;
    uint64_t bytes_ = 0;
    size_t at_ = 0, skip_ = 0;  // the reader's place
    std::mutex m_;
    std::condition_variable cv_;
    bool ended_ = false;  // the reading has ended (under m_)
    bool frozen_ = false;  // its chunks are frozen (the editing thread's)
};

// Sequential reader over the chunks, used by drawing, search and export.
class ChunkWalker {
public:
    ChunkWalker(const Text& t, uint64_t from);
    // The current piece (from the offset on); false at the end.
    bool Get(const char** p, size_t* n, uint64_t* off);
    // The whole current chunk (it starts where a character starts).
    bool Whole(const uint8_t** p, size_t* n, uint64_t* off) const;
    // Characters before the current chunk.
    uint64_t CharsBefore() const { return chars_; }
    void Next();

private:
    const Text& t_;
    Text::Path path_;
    uint64_t off_ = 0;  // byte offset of the current chunk's start
    size_t skip_ = 0;  // bytes of the chunk before `from`
    uint64_t chars_ = 0;  // characters before the current chunk
    bool end_ = false;
};

template <class F>
void Text::ForEachChunk(uint64_t from, F&& fn) const {
    ChunkWalker w(*this, from);
    const char* p;
    size_t n;
    uint64_t off;
    while (w.Get(&p, &n, &off)) {
        if (!fn(p, n, off)) return;
        w.Next();
    }
}

// ---- Conversion of application text ----------------------------------
// Converts code page 850 text from the application into the text's
// encoding: UTF-8 for a UTF-8 text, the bytes as they are otherwise.
std::string FromCp850(const Text& t, std::string_view cp850);

// ---- Search ----------------------------------------------------------
// Unicode simple case folding of one character.
char32_t FoldCase(char32_t c);

// Told how far a long search has got, about every `every` bytes: the byte
// offset and the character position of the chunk it has reached.
struct SearchProgress {
    virtual ~SearchProgress() = default;
    virtual void At(uint64_t byte, uint64_t ch) = 0;
    uint64_t every = uint64_t(4) << 20;
};

struct Match {
    uint64_t off = 0;  // byte offset
    uint64_t len = 0;  // bytes
    const char* bytes = nullptr;  // the matched bytes when in one chunk
};

// A prepared search: the pattern (given in the text's encoding) compared
// byte for byte, or, ignoring case, as folded characters. Matches start and
// end where characters do.
class Searcher {
public:
    Searcher(const Text& t, std::string_view pattern, bool fCaseSensitive);
    // The first match that starts at or after `from` and ends by `to`.
    bool Find(uint64_t from, uint64_t to, Match* m) const;
    // All non-overlapping matches in [from, to), in order.
    std::vector<Match> FindAll(uint64_t from, uint64_t to) const;
    bool Empty() const { return pat_.empty(); }
    const Text& text() const { return t_; }

    // Walks the matches of [from, to) one by one in a single pass.
    // `progress` (if any) hears how far the walk has got.
    class Cursor {
    public:
        Cursor(const Searcher& s, uint64_t from, uint64_t to, SearchProgress* progress = nullptr);
        bool Next(Match* m);

    private:
        const Searcher& s_;
        ChunkWalker w_;
        uint64_t pos_, to_;
        bool end_ = false;
        SearchProgress* progress_;
        uint64_t report_ = 0;  // the next offset to report at
    };

private:
    friend class Cursor;
    bool Verify(const uint8_t* leaf, size_t n, uint64_t base, size_t x, uint64_t to, Match* m) const;
    bool VerifySlow(uint64_t off, uint64_t to, Match* m) const;
    size_t NextCandidate(const uint8_t* p, size_t from, size_t end) const;
    size_t NextPair(const uint8_t* p, size_t from, size_t end, size_t n) const;
    void SetUpPair();

    const Text& t_;
    bool cs_;
    std::string pat_;  // the pattern's bytes
    std::vector<char32_t> folded_;  // folded characters (ignoring case)
    bool anchor_[256] = {};  // bytes a match can start with
    uint8_t anchorList_[4] = {};
    int anchorCount_ = 0;
    size_t aoff_ = 0;  // bytes from a match's start to its anchor byte
    // A pattern of ASCII characters that only ASCII characters match (no
    // CR or LF; ignoring case, no k or s, which other characters fold to)
    // is looked for by two of its bytes at once, both cases together: a
    // byte b matches position j when (b | mask_[j]) == low_[j].
    bool pair_ = false;
    size_t p1_ = 0, p2_ = 0;  // the two positions, p1_ <= p2_
    std::string low_, mask_;
    uint8_t low16_[16] = {}, mask16_[16] = {};  // their first 16 bytes, padded
    unsigned lenBits_ = 0;  // one bit for each of those in the pattern
};

// Replaces every match in [from, to) by `replacement` (in the text's
// encoding) in one pass. Returns the number of replacements and sets *fOk;
// *undo gets what it takes to take the whole batch back. When memory runs
// out partway (*fOk false), the replacements made so far stay: the count
// and *undo are theirs.
class BatchUndo;
// `progress` (if any) hears how far the search has got.
uint64_t ReplaceAll(Text& t, const Searcher& s, uint64_t from, uint64_t to, std::string_view replacement,
                    BatchUndo* undo, bool* fOk, SearchProgress* progress = nullptr);

// ---- Undo -------------------------------------------------------------
// What one replace-all removed, compactly: the offsets of the
// replacements in the new text as gaps of variable length, and the removed
// bytes once when every replacement removed the same bytes (a search that
// respects case), else end to end with their lengths.
class BatchUndo {
public:
    // Notes a replacement at offset `off` of the new text (offsets rise)
    // that removed `removed`.
    void Add(uint64_t off, std::string_view removed);
    // Forgets the last replacement noted (one only).
    void DropLast();
    size_t Count() const { return count_; }
    uint64_t LastOffset() const { return last_; }
    size_t MemoryUsed() const;
    // The replacements in order.
    class Reader {
    public:
        explicit Reader(const BatchUndo& b) : b_(b) {}
        bool Next(uint64_t* off, std::string_view* removed);

    private:
        const BatchUndo& b_;
        size_t i_ = 0, gap_ = 0, len_ = 0, at_ = 0;
        uint64_t off_ = 0;
        std::string piece_;
    };
    std::string ins;  // the replacement's bytes
    uint64_t insLen = 0;

private:
    // Bytes in blocks of a fixed size: growing never copies what is there,
    // so a record of millions of replacements needs no second copy of
    // itself while it grows.
    class Blocks {
    public:
        void Push(uint8_t b) {
            if (size_ == blocks_.size() * kBlock) blocks_.emplace_back(new uint8_t[kBlock]);
            blocks_[size_ / kBlock][size_ % kBlock] = b;
            ++size_;
        }
        uint8_t At(size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
        size_t Size() const { return size_; }
        void Truncate(size_t n) {
            size_ = n;
            blocks_.resize((n + kBlock - 1) / kBlock);
        }
        size_t MemoryUsed() const { return blocks_.size() * kBlock + blocks_.capacity() * sizeof(void*); }

    private:
        static constexpr size_t kBlock = size_t(4) << 10;
        std::vector<std::unique_ptr<uint8_t[]>> blocks_;
        size_t size_ = 0;
    };
    static void PutVar(Blocks* s, uint64_t v);
    static uint64_t GetVar(const Blocks& s, size_t* at);
    Blocks gaps_;  // offset gaps
    std::string first_;  // the first replacement's removed bytes
    bool uniform_ = true;  // every replacement removed first_
    Blocks lengths_;  // lengths when not uniform
    Blocks removed_;  // removed bytes when not uniform
    size_t count_ = 0;
    uint64_t last_ = 0;
    // Undoing DropLast: where the last entry began and what came before.
    size_t lastGap_ = 0, lastLen_ = 0, lastRemoved_ = 0;
    uint64_t prevLast_ = 0;
};

// Largest number of replacements that replace-all and its undo do chunk by
// chunk in place in a text (more: one pass rebuilding the text): few
// enough that their list stays small beside the text.
size_t InPlaceLimitFor(const Text& t);

class UndoLog {
public:
    enum Kind { kOther, kTyping, kDeleting };
    // Records an edit done to the text: at byte `off`, `removed` bytes gave
    // way to `inserted`. Typing and deleting runs at adjacent offsets join
    // the previous step of the same kind; `selBefore` is the selection
    // (character positions) to restore when the step is undone. Of the
    // inserted bytes only their number is kept: undo takes them out again.
    void Record(Kind kind, uint64_t off, std::string removed, std::string_view inserted, uint64_t anchorBefore,
                uint64_t cursorBefore);
    // The same for a removal whose chunks moved out of the text into a
    // run: the log keeps them and gives them back on undo. Always a step
    // of its own.
    void RecordRun(Kind kind, uint64_t off, Run removed, std::string_view inserted, uint64_t anchorBefore,
                   uint64_t cursorBefore);
    // A replace-all as one step. With `joinLast` it joins the last step
    // instead (an insert that came just before it as part of the same
    // command): one undo then takes back both and restores that step's
    // selection.
    void RecordBatch(BatchUndo batch, uint64_t anchorBefore, uint64_t cursorBefore, bool joinLast = false);
    // Ends the current run, so that the next edit starts a new step.
    void Seal();
    bool CanUndo() const { return !steps_.empty(); }
    // Takes back the last step; restores the selection it recorded. False
    // when memory runs out: the text is as it was, or, when *partly is set,
    // a replace-all's step was taken back in part (the replacements taken
    // back stay so, the step keeps the others for the next undo).
    bool Undo(Text& t, uint64_t* anchor, uint64_t* cursor, bool* partly = nullptr);
    void Reset();
    size_t Steps() const { return steps_.size(); }
    // About how many bytes undoing the last step goes through: a
    // replace-all's goes through the whole text.
    uint64_t LastWork(const Text& t) const {
        return steps_.empty() ? 0 : steps_.back().batch ? t.Bytes() : steps_.back().Size();
    }
    // Bound on the bytes the log keeps; the oldest steps go first.
    void SetLimit(size_t bytes) { limit_ = bytes; }

private:
    struct Piece {
        uint64_t off;
        std::string removed;
        uint64_t inserted;  // bytes
        Run run;  // the removed bytes when they came as chunks
    };
    struct Step {
        Kind kind = kOther;
        bool sealed = false;
        std::vector<Piece> pieces;  // with a batch: done before it
        bool batch = false;
        BatchUndo b;
        uint64_t anchor = 0, cursor = 0;
        size_t Size() const;
    };
    void Trim();
    std::vector<Step> steps_;
    size_t bytes_ = 0;
    size_t limit_ = size_t(512) << 20;
};

// Largest number of replacements that replace-all and its undo do chunk by
// chunk in place (more: one pass rebuilding the text).
size_t InPlaceLimit();

// ---- Test seam ---------------------------------------------------------
// Compiled only into builds with the test seams (PM_TEST_SEAMS); the
// shipped build has neither the functions nor their checks.
#ifdef PM_TEST_SEAMS
// Makes the engine's chunk allocations fail after `n` more succeed
// (-1: never). For tests of the out-of-memory paths.
void FailAllocationsAfter(long n);
// Sets InPlaceLimit, for tests of both ways of replacing.
void SetInPlaceLimit(size_t n);
// Lets the counting use vectors of at most `bits` (128, 256, 512) where
// the processor has them, for tests of each way of counting; returns the
// widest it then uses.
int LimitCountingWidth(int bits);
#endif

}  // namespace pm::mle
