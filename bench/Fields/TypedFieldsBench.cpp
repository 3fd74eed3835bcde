// The typed fields against plain containers: a boolean FindValue(true) over 10,000,000 records
// against counting a std::vector<bool>; writing and reading 100,000 VarChar values of 0 to 500
// characters against a std::vector<std::u16string>; FindStartsWith through the string index
// against the same search by scan. The summary prints each ratio (field time / other time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "RatioReport.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/ZField_Boolean.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "FileOfBits/FileOfBits.h"
#include "Properties/Properties.h"
#include "Values/Value_Registry.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kBits = 10000000;
constexpr u32 kTexts = 100000;

// ---- booleans

struct Bits {
    Bits() {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "bits", 41);
        field = dynamic_cast<ZBoolean*>(table->CreateField(String("b"), kTypeBoolean, 0, nullptr).get());
        table->get_TableStorage()->FillAll(kBits);
        std::mt19937_64 rng(3);
        std::vector<u8> bytes((kBits + 7) / 8);
        for (u8& b : bytes) b = static_cast<u8>(rng());
        field->get_BitFile()->Write(reinterpret_cast<const char*>(bytes.data()), 0, static_cast<u32>(bytes.size()));
        flags.resize(kBits);
        for (u32 i = 0; i < kBits; ++i) flags[i] = (bytes[i / 8] >> (i % 8)) & 1;
        yes = smart_ptr<I_Value>(internal::CreateValue(kTypeBoolean, 0));
        yes->put_Boolean(true);
    }
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    ZBoolean* field = nullptr;
    std::vector<bool> flags;
    smart_ptr<I_Value> yes;
};

Bits& BitData() {
    static Bits data;
    return data;
}

void BM_Boolean_FindValue(benchmark::State& state) {
    Bits& d = BitData();
    u32 count = 0;
    for (auto _ : state) {
        smart_ptr<I_RowSet> rows = d.field->FindValue(d.yes.get(), nullptr);
        count = rows ? rows->get_Count() : 0;
        benchmark::DoNotOptimize(count);
    }
    state.counters["found"] = count;
}
BENCHMARK(BM_Boolean_FindValue)->Unit(benchmark::kMillisecond);

void BM_VectorBool_Count(benchmark::State& state) {
    Bits& d = BitData();
    u32 count = 0;
    for (auto _ : state) {
        count = 0;
        for (u32 i = 0; i < kBits; ++i) count += d.flags[i] ? 1u : 0u;
        benchmark::DoNotOptimize(count);
    }
    state.counters["found"] = count;
}
BENCHMARK(BM_VectorBool_Count)->Unit(benchmark::kMillisecond);

// ---- var-char values

std::vector<std::u16string> MakeTexts(u64 seed, u32 maxLength) {
    std::mt19937_64 rng(seed);
    std::vector<std::u16string> texts(kTexts);
    for (std::u16string& t : texts) {
        t.resize(rng() % (maxLength + 1));
        for (char16_t& c : t) c = static_cast<char16_t>('a' + rng() % 26);
    }
    return texts;
}

void BM_VarChar_WriteRead(benchmark::State& state) {
    const std::vector<std::u16string> texts = MakeTexts(5, 500);
    u64 units = 0;
    for (auto _ : state) {
        smart_ptr<TableTestDatabase> db(new TableTestDatabase());
        smart_ptr<Table> table = MakeMemoryTable(db.get(), "texts", 42);
        smart_ptr<PropertyContainer> props(new PropertyContainer());
        props->Add(smart_ptr<I_Property>(new PropertyLong(u"maxlen", 500)));
        Field_Imp* v = FieldImp(table->CreateField(String("v"), kTypeVarChar, 0, smart_ptr<I_PropertyContainer>(props.get())));
        for (const std::u16string& t : texts)
            AddThroughBuffer(*table, [&] { v->get_Value(kForAdd)->put_String(t.data(), t.data() + t.size()); });
        for (REC_ID r = 1; r <= kTexts; ++r) {
            v->LoadValue(r);
            units += v->get_ValuePtr()->get_ByteLength();
        }
        table = nullptr;
    }
    benchmark::DoNotOptimize(units);
}
BENCHMARK(BM_VarChar_WriteRead)->Unit(benchmark::kMillisecond);

void BM_VectorU16String_WriteRead(benchmark::State& state) {
    const std::vector<std::u16string> texts = MakeTexts(5, 500);
    u64 units = 0;
    for (auto _ : state) {
        std::vector<std::u16string> stored;
        for (const std::u16string& t : texts) stored.push_back(t);
        for (const std::u16string& t : stored) units += t.size() * 2;
    }
    benchmark::DoNotOptimize(units);
}
BENCHMARK(BM_VectorU16String_WriteRead)->Unit(benchmark::kMillisecond);

// ---- prefix searches

struct Prefixes {
    Prefixes() {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "words", 43);
        smart_ptr<PropertyContainer> props(new PropertyContainer());
        props->Add(smart_ptr<I_Property>(new PropertyLong(u"maxlen", 12)));
        const smart_ptr<I_PropertyContainer> p(props.get());
        indexed = dynamic_cast<ZString*>(table->CreateField(String("i"), kTypeString, 0x0002, p).get());
        scanned = dynamic_cast<ZString*>(table->CreateField(String("s"), kTypeString, 0, p).get());
        const std::vector<std::u16string> texts = MakeTexts(9, 12);
        for (const std::u16string& t : texts)
            AddThroughBuffer(*table, [&] {
                indexed->get_Value(kForAdd)->put_String(t.data(), t.data() + t.size());
                scanned->get_Value(kForAdd)->put_String(t.data(), t.data() + t.size());
            });
        // The record buffer does not keep indexes yet: the index is built from the values.
        dynamic_cast<FldStorage*>(indexed->get_FldStorage())->Reindex();
        prefix = smart_ptr<I_Value>(internal::CreateValue_String(0, 12, nullptr, false));
        prefix->put_String(String("ab"));
    }
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    ZString* indexed = nullptr;
    ZString* scanned = nullptr;
    smart_ptr<I_Value> prefix;
};

Prefixes& PrefixData() {
    static Prefixes data;
    return data;
}

void BM_String_FindStartsWith_Index(benchmark::State& state) {
    Prefixes& d = PrefixData();
    u32 count = 0;
    for (auto _ : state) {
        smart_ptr<I_RowSet> rows = d.indexed->FindStartsWith(d.prefix.get(), nullptr);
        count = rows ? rows->get_Count() : 0;
    }
    state.counters["found"] = count;
}
BENCHMARK(BM_String_FindStartsWith_Index)->Unit(benchmark::kMillisecond);

void BM_String_FindStartsWith_Scan(benchmark::State& state) {
    Prefixes& d = PrefixData();
    u32 count = 0;
    for (auto _ : state) {
        smart_ptr<I_RowSet> rows = d.scanned->FindStartsWith(d.prefix.get(), nullptr);
        count = rows ? rows->get_Count() : 0;
    }
    state.counters["found"] = count;
}
BENCHMARK(BM_String_FindStartsWith_Scan)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    std::printf("\nBoolean FindValue(true) over %u records / counting a vector<bool>: %.2f\n", kBits,
                zbench::Ratio(ms, "BM_Boolean_FindValue", "BM_VectorBool_Count"));
    std::printf("VarChar write+read of %u values / vector<u16string>: %.2f\n", kTexts,
                zbench::Ratio(ms, "BM_VarChar_WriteRead", "BM_VectorU16String_WriteRead"));
    std::printf("FindStartsWith by index / by scan over %u records: %.3f\n", kTexts,
                zbench::Ratio(ms, "BM_String_FindStartsWith_Index", "BM_String_FindStartsWith_Scan"));
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
