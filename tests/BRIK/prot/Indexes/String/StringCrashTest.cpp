// Simulated power cuts while a by-words string index of a database changes: after every crash the
// reopened index holds exactly a flushed state and passes its self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/String/Index_String.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

constexpr u64 kStringIndexName = 0x0007000200000084ull;

using WordPairs = std::vector<std::pair<std::u16string, REC_ID>>;

smart_ptr<Index_String> MakeWordsIndex(smart_ptr<I_File> file) {
    smart_ptr<I_PropertyContainer> style(new PropertyContainer());
    style->Add(smart_ptr<I_Property>(new PropertyBoolean(u"ByWords", true)));
    Value_text_null key(nullptr);
    return smart_ptr<Index_String>(
        new Index_String(&key, nullptr, std::move(file), 4, String("stringCrash"), false, style.get()));
}

class StringDatabase : public CrashDatabase<Index_String> {
  public:
    explicit StringDatabase(std::string path) : CrashDatabase(std::move(path), kStringIndexName, MakeWordsIndex) {}
    Index_String* Index() const { return File(); }
};

WordPairs WalkWords(Index_String& index) {
    WordPairs pairs;
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    smart_ptr<I_Value> v = index.get_ValueTemplate()->Clone(false);
    for (REC_ID id = it->First(); id != 0; id = it->Next(nullptr)) {
        it->GetValue(v.get());
        const String s = v->get_String();
        pairs.emplace_back(s.c_str() ? std::u16string(s.c_str(), static_cast<size_t>(s.length())) : std::u16string(), id);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

constexpr u32 kStringSteps = 40;

class StringWorkload : public FlushedStates<WordPairs> {
  public:
    StringWorkload(u64 seed, StringDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < 4000; ++i) Insert();
        Flush();
    }

    void Step() {
        const u32 op = Below(10);
        if (op == 0) {
            Flush();
            return;
        }
        const u32 batch = 1 + Below(60);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mTexts.empty())
                Insert();
            else
                Remove();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }

    // Lowercase words: distinct by collation exactly when distinct by units.
    std::u16string Text(std::set<std::u16string>& words) {
        std::u16string text;
        const u32 n = 1 + Below(4);
        for (u32 k = 0; k < n; ++k) {
            std::u16string w;
            const u32 len = 2 + Below(5);
            for (u32 j = 0; j < len; ++j) w += static_cast<char16_t>(u'a' + Below(8));
            if (k > 0) text += k % 2 ? u", " : u" ";
            text += w;
            words.insert(w);
        }
        return text;
    }

    void Insert() {
        std::set<std::u16string> words;
        const std::u16string text = Text(words);
        smart_ptr<I_Value> v = mDb.Index()->get_ValueTemplate()->Clone(false);
        v->put_String(text.data(), text.data() + text.size());
        mDb.Index()->AddRecord(v.get(), mNext);
        mTexts[mNext++] = {text, std::vector<std::u16string>(words.begin(), words.end())};
    }

    void Remove() {
        auto it = mTexts.lower_bound(1 + Below(mNext));
        if (it == mTexts.end()) it = mTexts.begin();
        smart_ptr<I_Value> v = mDb.Index()->get_ValueTemplate()->Clone(false);
        v->put_String(it->second.first.data(), it->second.first.data() + it->second.first.size());
        mDb.Index()->DeleteRecord(v.get(), it->first);
        mTexts.erase(it);
    }

    void Flush() {
        WordPairs state;
        for (const auto& [r, entry] : mTexts)
            for (const std::u16string& w : entry.second) state.emplace_back(w, r);
        std::sort(state.begin(), state.end());
        Flushed([this] { mDb.Flush(); }, std::move(state));
    }

    std::mt19937_64 mRng;
    StringDatabase& mDb;
    std::map<REC_ID, std::pair<std::u16string, std::vector<std::u16string>>> mTexts;
    REC_ID mNext = 1;
};

void RunStringCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<StringDatabase, StringWorkload>(
        disk, folder, {seed, 17, seed % 3 == 0, kStringSteps, "string.zdb"});
    SCOPED_TRACE(crash.where);

    StringDatabase db(folder + "/string.zdb");
    if (!ReopenAfterCrash(db)) return;
    const WordPairs seen = WalkWords(*db.Index());
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened index holds " << seen.size() << " pairs, not one of the flushed states";
    EXPECT_TRUE(db.Index()->Diagnose(nullptr, 0));
    db.Close();
}

TEST(StringIndexCrash, EveryCrashLeavesAFlushedIndex) {
    RunCrashSeeds("zstringcrash", 6, [](const std::string& folder, u64 seed) { RunStringCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
