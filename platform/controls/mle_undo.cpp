// The editing control's undo log: steps of byte-exact edits, typing and
// deleting runs joined into one step, a replace-all kept as one compact
// step.
#include <algorithm>

#include "mle_text.h"

namespace pm::mle {

// ---- A replace-all's record --------------------------------------------------

void BatchUndo::PutVar(Blocks* s, uint64_t v) {
    while (v >= 0x80) {
        s->Push(uint8_t(v) | 0x80);
        v >>= 7;
    }
    s->Push(uint8_t(v));
}

uint64_t BatchUndo::GetVar(const Blocks& s, size_t* at) {
    uint64_t v = 0;
    for (int sh = 0;; sh += 7) {
        uint8_t b = s.At((*at)++);
        v |= uint64_t(b & 0x7F) << sh;
        if (!(b & 0x80)) return v;
    }
}

void BatchUndo::Add(uint64_t off, std::string_view removed) {
    lastGap_ = gaps_.Size();
    lastLen_ = lengths_.Size();
    lastRemoved_ = removed_.Size();
    prevLast_ = last_;
    PutVar(&gaps_, count_ ? off - last_ : off);
    if (count_ == 0) {
        first_.assign(removed);
    } else if (uniform_ && removed != first_) {
        // The first replacement that removed other bytes: from here on each
        // one's bytes are kept.
        uniform_ = false;
        for (size_t i = 0; i < count_; ++i) {
            PutVar(&lengths_, first_.size());
            for (char ch : first_) removed_.Push(uint8_t(ch));
        }
        lastLen_ = lengths_.Size();
        lastRemoved_ = removed_.Size();
    }
    if (!uniform_) {
        PutVar(&lengths_, removed.size());
        for (char ch : removed) removed_.Push(uint8_t(ch));
    }
    last_ = off;
    ++count_;
}

void BatchUndo::DropLast() {
    if (count_ == 0) return;
    gaps_.Truncate(lastGap_);
    if (!uniform_) {
        lengths_.Truncate(lastLen_);
        removed_.Truncate(lastRemoved_);
    }
    last_ = prevLast_;
    if (--count_ == 0) {
        std::string keep = std::move(ins);
        uint64_t n = insLen;
        *this = BatchUndo();
        ins = std::move(keep);
        insLen = n;
    }
}

size_t BatchUndo::MemoryUsed() const {
    return sizeof(*this) + gaps_.MemoryUsed() + first_.capacity() + lengths_.MemoryUsed() + removed_.MemoryUsed() +
           ins.capacity();
}

bool BatchUndo::Reader::Next(uint64_t* off, std::string_view* removed) {
    if (i_ >= b_.count_) return false;
    off_ = i_ ? off_ + GetVar(b_.gaps_, &gap_) : GetVar(b_.gaps_, &gap_);
    *off = off_;
    if (b_.uniform_) {
        *removed = b_.first_;
    } else {
        size_t n = size_t(GetVar(b_.lengths_, &len_));
        piece_.resize(n);
        for (size_t k = 0; k < n; ++k) piece_[k] = char(b_.removed_.At(at_ + k));
        *removed = piece_;
        at_ += n;
    }
    ++i_;
    return true;
}

size_t UndoLog::Step::Size() const {
    size_t n = sizeof(Step);
    for (const auto& p : pieces) n += p.removed.size() + p.run.MemoryUsed() + sizeof(Piece);
    n += b.MemoryUsed();
    return n;
}

void UndoLog::Record(Kind kind, uint64_t off, std::string removed, std::string_view inserted, uint64_t anchorBefore,
                     uint64_t cursorBefore) {
    if (removed.empty() && inserted.empty()) return;
    if (!steps_.empty()) {
        Step& s = steps_.back();
        if (!s.sealed && !s.batch && s.kind == kind && kind != kOther && !s.pieces.empty()) {
            Piece& p = s.pieces.back();
            size_t before = s.Size();
            bool joined = false;
            if (kind == kTyping && off == p.off + p.inserted) {
                // What an overwriting key removed followed what the run
                // removed before it.
                p.removed += removed;
                p.inserted += inserted.size();
                joined = true;
            } else if (kind == kDeleting && inserted.empty() && p.inserted == 0) {
                if (off + removed.size() == p.off) {  // Backspace
                    p.removed.insert(0, removed);
                    p.off = off;
                    joined = true;
                } else if (off == p.off) {  // Delete
                    p.removed += removed;
                    joined = true;
                }
            }
            if (joined) {
                bytes_ += s.Size() - before;
                Trim();
                return;
            }
        }
        s.sealed = true;
    }
    Step s;
    s.kind = kind;
    s.anchor = anchorBefore;
    s.cursor = cursorBefore;
    s.pieces.push_back(Piece{off, std::move(removed), inserted.size(), Run()});
    bytes_ += s.Size();
    steps_.push_back(std::move(s));
    Trim();
}

void UndoLog::RecordRun(Kind kind, uint64_t off, Run removed, std::string_view inserted, uint64_t anchorBefore,
                        uint64_t cursorBefore) {
    if (removed.Empty()) {
        Record(kind, off, std::string(), inserted, anchorBefore, cursorBefore);
        return;
    }
    if (!steps_.empty()) steps_.back().sealed = true;
    Step s;
    s.kind = kind;
    s.sealed = true;
    s.anchor = anchorBefore;
    s.cursor = cursorBefore;
    s.pieces.push_back(Piece{off, std::string(), inserted.size(), std::move(removed)});
    bytes_ += s.Size();
    steps_.push_back(std::move(s));
    Trim();
}

void UndoLog::RecordBatch(BatchUndo batch, uint64_t anchorBefore, uint64_t cursorBefore, bool joinLast) {
    if (batch.Count() == 0) return;
    if (joinLast && !steps_.empty() && !steps_.back().batch) {
        Step& s = steps_.back();
        bytes_ -= s.Size();
        s.batch = true;
        s.sealed = true;
        s.b = std::move(batch);
        bytes_ += s.Size();
        Trim();
        return;
    }
    if (!steps_.empty()) steps_.back().sealed = true;
    Step s;
    s.batch = true;
    s.sealed = true;
    s.b = std::move(batch);
    s.anchor = anchorBefore;
    s.cursor = cursorBefore;
    bytes_ += s.Size();
    steps_.push_back(std::move(s));
    Trim();
}

void UndoLog::Seal() {
    if (!steps_.empty()) steps_.back().sealed = true;
}

void UndoLog::Trim() {
    // The newest step always stays, however large.
    while (bytes_ > limit_ && steps_.size() > 1) {
        bytes_ -= steps_.front().Size();
        steps_.erase(steps_.begin());
    }
}

void UndoLog::Reset() {
    steps_.clear();
    bytes_ = 0;
}

bool UndoLog::Undo(Text& t, uint64_t* anchor, uint64_t* cursor, bool* partly) {
    if (partly) *partly = false;
    if (steps_.empty()) return false;
    Step& s = steps_.back();
    bool wasBatch = s.batch;
    if (s.batch) {
        // The inverse batch: at each replacement (offsets in the text as it
        // is now) the replacement gives way to the removed bytes.
        struct Inverse : Text::EditSource {
            BatchUndo::Reader r;
            uint64_t insLen;
            explicit Inverse(const BatchUndo& b) : r(b), insLen(b.insLen) {}
            bool Next(Edit* e) override {
                std::string_view rem;
                if (!r.Next(&e->off, &rem)) return false;
                e->del = insLen;
                e->ins = rem;
                return true;
            }
        };
        bool ok = false;
        bool done = false;
        if (s.b.Count() <= InPlaceLimitFor(t)) {
            // The reader's pieces last only until its next one: they are
            // gathered first.
            std::vector<Edit> edits;
            edits.reserve(s.b.Count());
            std::string store;
            std::vector<size_t> lens;
            Inverse inv(s.b);
            Edit e;
            while (inv.Next(&e)) {
                store.append(e.ins);
                lens.push_back(e.ins.size());
                e.ins = {};
                edits.push_back(e);
            }
            size_t at = 0;
            for (size_t k = 0; k < edits.size(); ++k) {
                edits[k].ins = std::string_view(store).substr(at, lens[k]);
                at += lens[k];
            }
            // Only edits that all fit where they are: one by one, memory
            // could run out with the step half taken back.
            if (t.FitsInPlace(edits)) {
                ok = t.ApplyInPlace(edits);
                done = true;
            }
        }
        if (!done) {
            Inverse inv(s.b);
            uint64_t applied = 0;
            ok = t.ApplyBatch(inv, &applied);
            if (!ok && applied) {
                // Memory ran out partway: the replacements taken back so far
                // stay so (making them again could run out of memory as
                // well), and the step keeps the others, at their offsets in
                // the text as it is now, for the next undo.
                BatchUndo rest;
                rest.ins = s.b.ins;
                rest.insLen = s.b.insLen;
                BatchUndo::Reader r(s.b);
                int64_t shift = 0;
                uint64_t off;
                std::string_view rem;
                for (uint64_t k = 0; r.Next(&off, &rem); ++k) {
                    if (k < applied)
                        shift += int64_t(rem.size()) - int64_t(s.b.insLen);
                    else
                        rest.Add(uint64_t(int64_t(off) + shift), rem);
                }
                if (rest.Count() == 0) {
                    ok = true;  // it stopped after the last one
                } else {
                    bytes_ -= s.Size();
                    s.b = std::move(rest);
                    bytes_ += s.Size();
                    if (partly) *partly = true;
                }
            }
        }
        if (!ok) return false;
        if (!s.pieces.empty()) {
            // The edits done before the batch come next; should they run
            // out of memory, the batch stays taken back and the step keeps
            // them alone.
            bytes_ -= s.Size();
            s.batch = false;
            s.b = BatchUndo();
            bytes_ += s.Size();
        }
    }
    for (size_t i = s.pieces.size(); i-- > 0;) {
        Piece& p = s.pieces[i];
        bool done;
        if (!p.run.Empty()) {
            // The chunks go back into the text as they are.
            done = t.Splice(p.off, p.inserted, nullptr, &p.run);
        } else {
            // The removed bytes go in before the inserted ones go: an insert
            // that runs out of memory then leaves the text and the step as
            // they were.
            done = t.Insert(p.off + p.inserted, p.removed);
            if (done) t.Erase(p.off, p.inserted);
        }
        if (!done) {
            if (partly && wasBatch) *partly = true;
            return false;
        }
    }
    *anchor = std::min<uint64_t>(s.anchor, t.Chars());
    *cursor = std::min<uint64_t>(s.cursor, t.Chars());
    bytes_ -= s.Size();
    steps_.pop_back();
    return true;
}

}  // namespace pm::mle
