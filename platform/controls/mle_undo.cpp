// The editing control's undo log: steps of byte-exact edits, typing and
// deleting runs joined into one step, a replace-all kept as one compact
// step.
#include <algorithm>

#include "mle_text.h"

namespace pm::mle {

size_t UndoLog::Step::Size() const {
    size_t n = sizeof(Step);
    for (const auto& p : pieces) n += p.removed.size() + p.inserted.size() + p.run.MemoryUsed() + sizeof(Piece);
    n += b.removed.size() + b.offsets.size() * sizeof(uint64_t) + b.lengths.size() * sizeof(uint32_t);
    return n;
}

void UndoLog::Record(Kind kind, uint64_t off, std::string removed, std::string inserted, uint64_t anchorBefore,
                     uint64_t cursorBefore) {
    if (removed.empty() && inserted.empty()) return;
    if (!steps_.empty()) {
        Step& s = steps_.back();
        if (!s.sealed && !s.batch && s.kind == kind && kind != kOther && !s.pieces.empty()) {
            Piece& p = s.pieces.back();
            size_t before = s.Size();
            bool joined = false;
            if (kind == kTyping && removed.empty() && off == p.off + p.inserted.size()) {
                p.inserted += inserted;
                joined = true;
            } else if (kind == kDeleting && inserted.empty() && p.inserted.empty()) {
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
    s.pieces.push_back(Piece{off, std::move(removed), std::move(inserted), Run()});
    bytes_ += s.Size();
    steps_.push_back(std::move(s));
    Trim();
}

void UndoLog::RecordRun(Kind kind, uint64_t off, Run removed, std::string inserted, uint64_t anchorBefore,
                        uint64_t cursorBefore) {
    if (removed.Empty()) {
        Record(kind, off, std::string(), std::move(inserted), anchorBefore, cursorBefore);
        return;
    }
    if (!steps_.empty()) steps_.back().sealed = true;
    Step s;
    s.kind = kind;
    s.sealed = true;
    s.anchor = anchorBefore;
    s.cursor = cursorBefore;
    s.pieces.push_back(Piece{off, std::string(), std::move(inserted), std::move(removed)});
    bytes_ += s.Size();
    steps_.push_back(std::move(s));
    Trim();
}

void UndoLog::RecordBatch(BatchUndo batch, uint64_t anchorBefore, uint64_t cursorBefore) {
    if (batch.offsets.empty()) return;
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

bool UndoLog::Undo(Text& t, uint64_t* anchor, uint64_t* cursor) {
    if (steps_.empty()) return false;
    Step& s = steps_.back();
    if (s.batch) {
        // The inverse batch: at each replacement (offsets in the text as it
        // is now) the replacement gives way to the removed bytes.
        std::vector<Edit> edits;
        edits.reserve(s.b.offsets.size());
        size_t at = 0;
        for (size_t i = 0; i < s.b.offsets.size(); ++i) {
            Edit e;
            e.off = s.b.offsets[i];
            e.del = s.b.insLen;
            e.ins = std::string_view(s.b.removed).substr(at, s.b.lengths[i]);
            at += s.b.lengths[i];
            edits.push_back(e);
        }
        bool ok = edits.size() <= InPlaceLimit() ? t.ApplyInPlace(edits) : t.ApplyBatch(edits);
        if (!ok) return false;
    } else {
        for (size_t i = s.pieces.size(); i-- > 0;) {
            Piece& p = s.pieces[i];
            if (!p.run.Empty()) {
                // The chunks go back into the text as they are.
                if (!t.Splice(p.off, p.inserted.size(), nullptr, &p.run)) return false;
                continue;
            }
            t.Erase(p.off, p.inserted.size());
            if (!t.Insert(p.off, p.removed)) return false;
        }
    }
    *anchor = std::min<uint64_t>(s.anchor, t.Chars());
    *cursor = std::min<uint64_t>(s.cursor, t.Chars());
    bytes_ -= s.Size();
    steps_.pop_back();
    return true;
}

}  // namespace pm::mle
