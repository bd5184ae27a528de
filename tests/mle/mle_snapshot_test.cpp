// Snapshots of the text engine: a snapshot keeps the bytes of the moment it
// was taken however the text is edited afterwards, costs copies only of the
// chunks edited meanwhile, frees every chunk once, and may be read on
// another thread while the text is edited.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mle_pool.h"
#include "mle_text.h"

using pm::mle::Snapshot;
using pm::mle::Text;

namespace {

std::string Export(const Text& t) {
    std::string out(t.Bytes(), '\0');
    out.resize(t.Read(0, out.data(), out.size()));
    return out;
}

// The snapshot's bytes, read in blocks of `block`.
std::string ReadAll(Snapshot& s, size_t block = 4096) {
    std::string out;
    std::vector<char> buf(block);
    size_t n;
    while ((n = s.Read(buf.data(), block)) > 0) out.append(buf.data(), n);
    return out;
}

// About 300 KB over many chunks: UTF-8 letters, CR LF, lone CR and LF, and
// bytes that are not UTF-8, so that edits meet characters at chunk edges.
std::string MixedText() {
    std::string s;
    for (int i = 0; i < 9000; ++i) {
        s += i % 5 == 0   ? "Zeile \xC3\xA4\xE2\x82\xAC "
             : i % 5 == 1 ? "wort\r"
             : i % 5 == 2 ? "Wort \xF0\x9F\x98\x80\n"
             : i % 5 == 3 ? "x\x80y "
                          : "WORT\r\n";
        s += std::to_string(i);
    }
    return s;
}

struct Editing {
    Text& t;
    std::string& ref;  // what the text must hold afterwards
    pm::mle::UndoLog& log;
};

uint64_t Undo(Editing& e) {
    uint64_t a = 0, c = 0;
    EXPECT_TRUE(e.log.Undo(e.t, &a, &c));
    return c;
}

void ReplaceAllWords(Editing& e, const std::string& by, bool undo) {
    pm::mle::Searcher se(e.t, "wort", false);
    pm::mle::BatchUndo u;
    bool ok = false;
    std::string before = e.ref;
    uint64_t n = pm::mle::ReplaceAll(e.t, se, 0, e.t.Bytes(), by, &u, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(n, 0u);
    std::string expect;
    for (size_t i = 0; i < e.ref.size();) {
        bool match = i + 4 <= e.ref.size();
        for (size_t k = 0; match && k < 4; ++k) match = (e.ref[i + k] | 0x20) == "wort"[k];
        if (match) {
            expect += by;
            i += 4;
        } else {
            expect += e.ref[i++];
        }
    }
    e.ref = expect;
    if (undo) {
        e.log.RecordBatch(std::move(u), 0, 0);
        Undo(e);
        e.ref = before;
    }
}

// Leaves 10 bytes of the last chunk, which then joins the chunk before.
void EraseMostOfTheLastChunk(Editing& e) {
    uint64_t last = 0, len = 0;
    e.t.ForEachChunk(0, [&](const char*, size_t n, uint64_t off) {
        last = off;
        len = n;
        return true;
    });
    ASSERT_GT(len, 20u);
    e.t.Erase(last, len - 10);
    e.ref.erase(last, len - 10);
}

// The number of replacements done chunk by chunk in place (test builds;
// elsewhere the engine's own, which the large limit stands for).
void SetLimit([[maybe_unused]] size_t n) {
#ifdef PM_TEST_SEAMS
    pm::mle::SetInPlaceLimit(n);
#endif
}

struct EditCase {
    const char* what;
    std::function<void(Editing&)> edit;
    std::function<void(Editing&)> prepare = nullptr;  // before the snapshot
};

// Where chunk k starts.
uint64_t ChunkStart(const Text& t, int k) {
    uint64_t at = 0;
    t.ForEachChunk(0, [&](const char*, size_t, uint64_t off) {
        at = off;
        return k-- > 0;
    });
    return at;
}

std::vector<EditCase> EditCases() {
    return {
        {"a character typed into a chunk",
         [](Editing& e) {
             ASSERT_TRUE(e.t.Insert(1000, "Q"));
             e.ref.insert(1000, "Q");
         }},
        {"an insert that splits its chunk",
         [](Editing& e) {
             std::string big(5000, 'b');
             ASSERT_TRUE(e.t.Insert(70001, big));
             e.ref.insert(70001, big);
         }},
        {"an insert at the very start and one at the end",
         [](Editing& e) {
             ASSERT_TRUE(e.t.Insert(0, "\n"));
             ASSERT_TRUE(e.t.Append("\xC3"));
             ASSERT_TRUE(e.t.Append("\xA4 Ende"));
             e.ref = "\n" + e.ref + "\xC3\xA4 Ende";
         }},
        {"a character completed across a chunk edge, its end moving back from the next chunk",
         [](Editing& e) {
             uint64_t b = ChunkStart(e.t, 10);
             e.t.Erase(b - 1, 1);
             e.ref.erase(b - 1, 1);
         },
         [](Editing& e) {
             // Chunk 9 ends in E2 q, chunk 10 starts with 82 AC: without the
             // q they make one character, which goes to chunk 9.
             uint64_t b = ChunkStart(e.t, 10);
             ASSERT_TRUE(e.t.Insert(b, "\x82\xAC"));
             ASSERT_TRUE(e.t.Insert(b - 2, "\xE2q"));
             e.t.Erase(b, 2);
             e.ref.insert(b, "\x82\xAC");
             e.ref.insert(b - 2, "\xE2q");
             e.ref.erase(b, 2);
             ASSERT_EQ(ChunkStart(e.t, 10), b);
         }},
        {"a few replacements written into their chunks",
         [](Editing& e) {
             // One of the same size, one that grows its chunk.
             std::vector<pm::mle::Edit> edits = {{1000, 3, "XYZ"}, {50000, 2, "\xC3\xA4\xC3\xA4"}};
             for (auto& d : edits)
                 while (!e.t.FitsInPlace({d})) d.off += 7;
             ASSERT_TRUE(e.t.FitsInPlace(edits));
             ASSERT_TRUE(e.t.ApplyInPlace(edits));
             for (size_t k = edits.size(); k-- > 0;)
                 e.ref.replace(edits[k].off, edits[k].del, std::string(edits[k].ins));
         }},
        {"a deletion inside a chunk",
         [](Editing& e) {
             e.t.Erase(5000, 3);
             e.ref.erase(5000, 3);
         }},
        {"a deletion across chunks",
         [](Editing& e) {
             e.t.Erase(3000, 20000);
             e.ref.erase(3000, 20000);
         }},
        {"many small edits anywhere (chunks merged, characters joined across edges)",
         [](Editing& e) {
             std::mt19937 rng(7);
             const char* bits[] = {"\r", "\n", "\xC3", "\xA4", "a", "\xE2\x82", "\xAC", "\r\n"};
             for (int i = 0; i < 3000; ++i) {
                 uint64_t at = rng() % (e.ref.size() + 1);
                 if (rng() % 2) {
                     std::string b = bits[rng() % 8];
                     ASSERT_TRUE(e.t.Insert(at, b));
                     e.ref.insert(at, b);
                 } else {
                     size_t n = rng() % 300;
                     e.t.Erase(at, n);
                     if (at < e.ref.size()) e.ref.erase(at, n);
                 }
             }
         }},
        {"typing past the end of the last chunk, then edits near the end (chunks cut and merged)",
         [](Editing& e) {
             std::mt19937 rng(3);
             for (int i = 0; i < 400; ++i) {
                 std::string b(rng() % 200, char('a' + i % 26));
                 uint64_t tail = std::min<uint64_t>(e.ref.size(), 6000);
                 uint64_t at = e.ref.size() - (i % 3 ? 0 : rng() % tail);
                 if (i % 4 == 3) {
                     e.t.Erase(at, b.size());
                     if (at < e.ref.size()) e.ref.erase(at, b.size());
                 } else {
                     ASSERT_TRUE(e.t.Insert(at, b));
                     e.ref.insert(at, b);
                 }
             }
         }},
        {"a last chunk cut in two by typing at its end, its new neighbour then merged back into it",
         [](Editing& e) {
             std::string typed(600, 'e');
             ASSERT_TRUE(e.t.Insert(e.t.Bytes(), typed));
             e.ref += typed;
             EraseMostOfTheLastChunk(e);
         }},
        {"a full last chunk cut by an import at the end, its new neighbour then merged back into it",
         [](Editing& e) {
             std::string more(100, 'q');
             ASSERT_TRUE(e.t.Append(more));
             e.ref += more;
             EraseMostOfTheLastChunk(e);
         },
         [](Editing& e) {
             // Typed at the end until one more byte would cut the last chunk
             // (found on a copy of the text).
             size_t room = 0;
             {
                 Text probe;
                 ASSERT_TRUE(probe.Append(e.ref));
                 for (size_t chunks = probe.ChunkCount(); probe.ChunkCount() == chunks; ++room)
                     ASSERT_TRUE(probe.Insert(probe.Bytes(), "p"));
             }
             std::string typed(room - 1, 'p');
             for (char c : typed) ASSERT_TRUE(e.t.Insert(e.t.Bytes(), std::string(1, c)));
             e.ref += typed;
         }},
        {"replace-all keeping the size, chunk by chunk in place",
         [](Editing& e) {
             SetLimit(size_t(1) << 20);
             ReplaceAllWords(e, "SATZ", false);
         }},
        {"replace-all keeping the size, in one pass",
         [](Editing& e) {
             SetLimit(0);
             ReplaceAllWords(e, "SATZ", false);
             SetLimit(size_t(1) << 20);
         }},
        {"replace-all growing the text, and its undo",
         [](Editing& e) {
             SetLimit(0);
             ReplaceAllWords(e, "S\xC3\xA4tze", true);
             SetLimit(size_t(1) << 20);
         }},
        {"select-all and delete, then undo and redo by deleting again",
         [](Editing& e) {
             pm::mle::Run run;
             ASSERT_TRUE(e.t.Splice(0, e.t.Bytes(), &run, nullptr));
             e.log.RecordRun(pm::mle::UndoLog::kOther, 0, std::move(run), "", 0, 0);
             Undo(e);
             ASSERT_EQ(Export(e.t), e.ref);
             pm::mle::Run again;
             ASSERT_TRUE(e.t.Splice(10, e.t.Bytes() - 20, &again, nullptr));
             e.ref = e.ref.substr(0, 10) + e.ref.substr(e.ref.size() - 10);
         }},
        {"typing undone",
         [](Editing& e) {
             std::string typed = "Hallo";
             for (size_t i = 0; i < typed.size(); ++i) {
                 ASSERT_TRUE(e.t.Insert(2000 + i, typed.substr(i, 1)));
                 e.log.Record(pm::mle::UndoLog::kTyping, 2000 + i, "", typed.substr(i, 1), 2000 + i, 2000 + i);
             }
             e.t.Erase(100, 50);
             e.log.Record(pm::mle::UndoLog::kOther, 100, e.ref.substr(100, 50), "", 100, 100);
             Undo(e);
             Undo(e);
         }},
        {"the text cleared",
         [](Editing& e) {
             e.t.Clear();
             e.ref.clear();
         }},
    };
}

// Every edit leaves the snapshot's bytes as they were and the text as the
// edit made it; the snapshot's chunks go back when it does, each once.
TEST(MleTextSnapshot, KeepsItsBytesWhileTheTextIsEditedEveryWay) {
    const std::string original = MixedText();
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.what);
        {
            Text t;
            ASSERT_TRUE(t.Append(original));
            std::string ref = original;
            pm::mle::UndoLog log;
            Editing e{t, ref, log};
            if (c.prepare) c.prepare(e);
            const std::string before = ref;
            std::unique_ptr<Snapshot> s = Snapshot::Take(t);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->Bytes(), before.size());
            c.edit(e);
            EXPECT_EQ(t.Check(), "");
            EXPECT_TRUE(Export(t) == ref) << "the text as edited";
            EXPECT_TRUE(ReadAll(*s, 3001) == before) << "the snapshot as taken";
            s.reset();
            EXPECT_EQ(Snapshot::Reading(), 0u);
            EXPECT_EQ(Snapshot::Waiting(), 0u);
            EXPECT_TRUE(Export(t) == ref) << "the text after the snapshot went";
        }
        EXPECT_EQ(pm::mle::QueryChunkPool().live, 0u) << "every chunk given back once";
    }
}

// The text going while a snapshot is read: its chunks wait for the snapshot.
TEST(MleTextSnapshot, OutlivesItsText) {
    const std::string original = MixedText();
    auto t = std::make_unique<Text>();
    ASSERT_TRUE(t->Append(original));
    std::unique_ptr<Snapshot> s = Snapshot::Take(*t);
    ASSERT_TRUE(s);
    t.reset();
    EXPECT_GT(Snapshot::Waiting(), 0u);
    EXPECT_TRUE(ReadAll(*s) == original);
    s.reset();
    EXPECT_EQ(pm::mle::QueryChunkPool().live, 0u);
}

// Only the chunks an edit writes are copied, and only while a snapshot is
// being read: once its reading has ended nothing is frozen.
TEST(MleTextSnapshot, CopiesOnlyTheChunksEditedWhileItIsRead) {
    Text t;
    ASSERT_TRUE(t.Append(MixedText()));
    const size_t chunks = t.ChunkCount();
    std::unique_ptr<Snapshot> s = Snapshot::Take(t);
    ASSERT_TRUE(s);
    EXPECT_EQ(pm::mle::QueryChunkPool().live, chunks) << "taking it copies nothing";
    for (uint64_t at : {100u, 110u, 50000u}) ASSERT_TRUE(t.Insert(at, "ab"));
    ASSERT_TRUE(t.Insert(t.Bytes(), "ab"));
    EXPECT_EQ(Snapshot::Waiting(), 2u) << "two chunks edited, each copied once; typing at the end copies nothing";
    EXPECT_EQ(pm::mle::QueryChunkPool().live, chunks + 2);
    ReadAll(*s);  // reading to the end ends the reading
    EXPECT_EQ(Snapshot::Reading(), 1u) << "still frozen until the snapshot goes";
    s.reset();
    EXPECT_EQ(pm::mle::QueryChunkPool().live, chunks);
    ASSERT_TRUE(t.Insert(100, "c"));
    EXPECT_EQ(pm::mle::QueryChunkPool().live, chunks) << "no snapshot: written where it is";
}

// A snapshot read on another thread while this one edits the text gives
// the bytes of the moment it was taken; a second snapshot taken meanwhile
// gives its own moment's bytes.
TEST(MleTextSnapshot, IsReadOnAnotherThreadWhileTheTextIsEdited) {
    Text t;
    std::string ref = MixedText();
    ASSERT_TRUE(t.Append(ref));
    const std::string first = ref;
    std::unique_ptr<Snapshot> s1 = Snapshot::Take(t);
    ASSERT_TRUE(s1);
    std::string got1, got2;
    std::thread reader1([&] {
        std::vector<char> buf(577);
        size_t n;
        while ((n = s1->Read(buf.data(), buf.size())) > 0) {
            got1.append(buf.data(), n);
            std::this_thread::yield();
        }
    });
    std::mt19937 rng(11);
    auto edit = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            uint64_t at = rng() % (ref.size() + 1);
            if (rng() % 3) {
                ASSERT_TRUE(t.Insert(at, "x\xC3\xA4"));
                ref.insert(at, "x\xC3\xA4");
            } else {
                t.Erase(at, 700);
                if (at < ref.size()) ref.erase(at, 700);
            }
        }
    };
    edit(2000);
    const std::string second = ref;
    std::unique_ptr<Snapshot> s2 = Snapshot::Take(t);
    ASSERT_TRUE(s2);
    std::thread reader2([&] { got2 = ReadAll(*s2, 1000); });
    edit(2000);
    reader1.join();
    reader2.join();
    EXPECT_TRUE(got1 == first);
    EXPECT_TRUE(got2 == second);
    EXPECT_TRUE(Export(t) == ref);
    s1.reset();
    EXPECT_GT(Snapshot::Waiting(), 0u) << "the chunks of the first wait for the second";
    s2.reset();
    EXPECT_EQ(Snapshot::Waiting(), 0u);
    EXPECT_EQ(t.Check(), "");
}

// When memory for a copy runs out, an edit waits for the readers and then
// writes where the chunk is: the reader still got the bytes as they were.
TEST(MleTextSnapshot, AnEditWithoutMemoryForACopyWaitsForTheReader) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    Text t;
    std::string ref = MixedText();
    ASSERT_TRUE(t.Append(ref));
    const std::string original = ref;
    std::unique_ptr<Snapshot> s = Snapshot::Take(t);
    ASSERT_TRUE(s);
    std::string got;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = ReadAll(*s, 999);
    });
    pm::mle::FailAllocationsAfter(0);
    t.Erase(4000, 5);
    pm::mle::FailAllocationsAfter(-1);
    ref.erase(4000, 5);
    reader.join();
    EXPECT_TRUE(got == original);
    EXPECT_TRUE(Export(t) == ref);
    EXPECT_EQ(Snapshot::Reading(), 0u) << "the wait ended the freezing";
    s.reset();
    EXPECT_EQ(t.Check(), "");
#endif
}

}  // namespace
