// The binary link's self-check: both side storages describe the same pairs and name records
// that exist.
#include <algorithm>
#include <string>

#include "Interfaces/I_IndexIterator.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

// Writes problem texts when there is a report at Low or above.
struct Problems {
    I_OStream* out;
    EVerboseLevel level;
    bool ok = true;

    void Report(const std::string& text) {
        ok = false;
        if (out && level >= kVerbose_Low) out->put(text.c_str(), -1);
    }
};

std::string N(u32 value) { return std::to_string(value); }

std::string TableName(const I_Table* table) {
    if (!table) return std::string();
    const char* text = table->get_Name().getBufferUtf8();
    return text ? text : "";
}

// Every (key, REC_ID) entry of an index in its order.
std::vector<std::pair<REC_ID, REC_ID>> Entries(I_Index* index) {
    std::vector<std::pair<REC_ID, REC_ID>> entries;
    if (!index) return entries;
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
    for (REC_ID r = it ? it->First() : 0; r != 0; r = it->Next(nullptr)) {
        it->GetValue(key.get());
        entries.emplace_back(key->get_ULong(), r);
    }
    return entries;
}

// The entries sorted, for lookups of one pair.
struct PairSet {
    std::vector<std::pair<REC_ID, REC_ID>> pairs;
    explicit PairSet(std::vector<std::pair<REC_ID, REC_ID>> entries) : pairs(std::move(entries)) {
        std::sort(pairs.begin(), pairs.end());
    }
    bool Holds(REC_ID key, REC_ID value) const { return std::binary_search(pairs.begin(), pairs.end(), std::make_pair(key, value)); }
    bool HasKey(REC_ID key) const {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(key, REC_ID(0)));
        return it != pairs.end() && it->first == key;
    }
};

}  // namespace

bool Binary_Link_Imp::CheckColumnAgainstColumn(I_OStream* out, EVerboseLevel level, Side checked) {
    const Side reference = checked == kLeft ? kRight : kLeft;
    DiagnoseSection section(out, static_cast<i32>(level), 3, String("ColumnCorrespondsToColumn"));
    Problems p{out, level};
    const u64 length = mSides[checked].column->get_Length();
    I_Table* partnerTable = TableOf(reference);
    if (length % 4 != 0) p.Report("Column length " + N(static_cast<u32>(length)) + " not multiple of RecID size.\n");
    const u32 n = static_cast<u32>(mSides[reference].column->get_Length() / 4);
    for (REC_ID i = 1; i <= n; ++i) {
        const REC_ID e = ColumnEntry(reference, i);
        if (e == 0) continue;
        if (length < u64(e) * 4) {
            p.Report("Etalon column key " + N(e) + " bigger then checked column length " + N(static_cast<u32>(length)) +
                     ".\n");
            continue;
        }
        const REC_ID h = ColumnEntry(checked, e);
        if (h != i)
            p.Report("Etalon [key,value] [" + N(i) + "," + N(e) + "]" + " differs from checked [key, value] [" + N(e) +
                     "," + N(h) + "].\n");
        if (!TableHasRecord(partnerTable, h))
            p.Report("No RecID " + N(h) + " in table " + TableName(partnerTable) + " for [" + N(i) + "," + N(h) +
                     "] column pair.\n");
    }
    section.put_Verdict(p.ok ? 1 : 0);
    return p.ok;
}

bool Binary_Link_Imp::CheckColumnAgainstIndex(I_OStream* out, EVerboseLevel level, Side columnSide) {
    const Side indexSide = columnSide == kLeft ? kRight : kLeft;
    DiagnoseSection section(out, static_cast<i32>(level), 3, String("ColumnCorrespondsToIndex"));
    Problems p{out, level};
    const u64 length = mSides[columnSide].column->get_Length();
    I_Table* partnerTable = TableOf(indexSide);
    if (length % 4 != 0) p.Report("Column length " + N(static_cast<u32>(length)) + " not multiple of RecID size.\n");
    const auto entries = Entries(mSides[indexSide].index.get());
    for (const auto& [k, v] : entries) {
        if (length < u64(v) * 4) {
            p.Report("Index key " + N(v) + " bigger then column length " + N(static_cast<u32>(length)) + ".\n");
            continue;
        }
        const REC_ID f = ColumnEntry(columnSide, v);
        if (f != k)
            p.Report("Index [key,value] [" + N(v) + "," + N(k) + "]" + " differs from Column [key, value] [" + N(v) +
                     "," + N(f) + "].\n");
        if (!TableHasRecord(partnerTable, f))
            p.Report("No RecID " + N(f) + " in table " + TableName(partnerTable) + " for [" + N(v) + "," + N(f) +
                     "] column pair.\n");
    }
    if (entries.empty()) {
        const u32 n = static_cast<u32>(length / 4);
        for (REC_ID e = 1; e <= n; ++e)
            if (const REC_ID f = ColumnEntry(columnSide, e))
                p.Report("Index is empty, but column contains [key, value] [" + N(e) + "," + N(f) + "].\n");
    }
    section.put_Verdict(p.ok ? 1 : 0);
    return p.ok;
}

bool Binary_Link_Imp::CheckIndexAgainstColumn(I_OStream* out, EVerboseLevel level, Side indexSide) {
    const Side columnSide = indexSide == kLeft ? kRight : kLeft;
    DiagnoseSection section(out, static_cast<i32>(level), 3, String("IndexCorrespondsToColumn"));
    Problems p{out, level};
    I_Table* partnerTable = TableOf(columnSide);
    const u32 n = static_cast<u32>(mSides[columnSide].column->get_Length() / 4);
    const PairSet index(Entries(mSides[indexSide].index.get()));
    bool zeroKeyChecked = false;
    for (REC_ID i = 1; i <= n; ++i) {
        const REC_ID e = ColumnEntry(columnSide, i);
        if (e != 0) {
            if (!index.Holds(e, i))
                p.Report("Column [key,value] [" + N(i) + "," + N(e) + "]" + " is not found in Index.\n");
            if (!TableHasRecord(partnerTable, i))
                p.Report("No RecID " + N(i) + " in table " + TableName(partnerTable) + " for [" + N(e) + "," + N(i) +
                         "] index pair.\n");
        } else if (!zeroKeyChecked) {
            zeroKeyChecked = true;
            if (index.HasKey(0))
                p.Report("Index contains 0 value.\n");
        }
    }
    section.put_Verdict(p.ok ? 1 : 0);
    return p.ok;
}

bool Binary_Link_Imp::CheckIndexAgainstIndex(I_OStream* out, EVerboseLevel level, Side checked) {
    const Side reference = checked == kLeft ? kRight : kLeft;
    DiagnoseSection section(out, static_cast<i32>(level), 3, String("IndexCorrespondsToIndex"));
    Problems p{out, level};
    I_Table* partnerTable = TableOf(reference);
    const auto entries = Entries(mSides[reference].index.get());
    const PairSet checkedIndex(Entries(mSides[checked].index.get()));
    for (const auto& [k, d] : entries) {
        if (!checkedIndex.Holds(d, k))
            p.Report("Etalon [key,value] [" + N(d) + "," + N(k) + "]" + " is not found in checked index.\n");
        if (!TableHasRecord(partnerTable, k))
            p.Report("No RecID " + N(k) + " in table " + TableName(partnerTable) + " for [" + N(d) + "," + N(k) +
                     "] index pair.\n");
    }
    if (entries.empty() && !checkedIndex.pairs.empty()) p.Report("Checked index is not empty.\n");
    section.put_Verdict(p.ok ? 1 : 0);
    return p.ok;
}

bool Binary_Link_Imp::Diagnose(I_OStream* stream, EVerboseLevel level) {
    GlobalEngineLocker lock;
    String title("BinaryLink: ");
    title.append(mName);
    DiagnoseSection section(stream, static_cast<i32>(level), 2, title);
    if (!mSides[kLeft].get_Exists() || !mSides[kRight].get_Exists()) {
        section.put_Verdict(1);
        return true;
    }
    // Without a report the first failing check ends the diagnose.
    bool ok = true;
    auto run = [&](auto&& check) {
        if (!ok && !stream) return;
        if (!check()) ok = false;
    };
    const bool leftColumn = SideIsColumn(kLeft);
    const bool rightColumn = SideIsColumn(kRight);
    auto selfCheck = [&](Side side) {
        return [this, side, stream, level] {
            return mSides[side].index->Diagnose(stream, static_cast<u32>(level));
        };
    };
    if (leftColumn && rightColumn) {
        run([&] { return CheckColumnAgainstColumn(stream, level, kLeft); });
        run([&] { return CheckColumnAgainstColumn(stream, level, kRight); });
    } else if (rightColumn) {
        run(selfCheck(kLeft));
        run([&] { return CheckColumnAgainstIndex(stream, level, kRight); });
        run([&] { return CheckIndexAgainstColumn(stream, level, kLeft); });
    } else if (leftColumn) {
        run(selfCheck(kRight));
        run([&] { return CheckColumnAgainstIndex(stream, level, kLeft); });
        run([&] { return CheckIndexAgainstColumn(stream, level, kRight); });
    } else {
        run(selfCheck(kLeft));
        run(selfCheck(kRight));
        run([&] { return CheckIndexAgainstIndex(stream, level, kLeft); });
        run([&] { return CheckIndexAgainstIndex(stream, level, kRight); });
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

}  // namespace brik
