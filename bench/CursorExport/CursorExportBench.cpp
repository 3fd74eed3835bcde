// CursorToJSON of 100,000 rows x 5 columns (LLong, Double, Text, Boolean, LLong) over an SQLite
// cursor face whose values are made beforehand, against the same document built from the plain
// data with std::string and snprintf. The two texts are compared once before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CursorExport/CursorExport.h"
#include "Interfaces/I_SqliteCursor.h"
#include "Strings/String.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace {

using namespace brik;

constexpr std::size_t kRows = 100000;
constexpr u32 kColumns = 5;

struct Row {
    i64 id;
    double amount;
    std::string name;
    bool flag;
    i64 count;
};

std::vector<Row> MakeRows() {
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (std::size_t k = 0; k < kRows; ++k)
        rows.push_back({static_cast<i64>(k) * 37 - 5000, static_cast<double>(k) * 0.25,
                        "name \"" + std::to_string(k) + "\"", k % 2 == 0, static_cast<i64>(k % 1000)});
    return rows;
}

smart_ptr<I_Value> Made(u32 type) { return smart_ptr<I_Value>(internal::CreateValue(type, 0)); }

// The rows as values, read again from the top after Rewind.
class PreparedCursor : public zsql::I_SqliteCursor {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PreparedCursor)
    BRIK_INTERFACE(zsql::I_SqliteCursor, ::brik::iid::I_SqliteCursor)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit PreparedCursor(const std::vector<Row>& rows) {
        mValues.reserve(rows.size() * kColumns);
        for (const Row& r : rows) {
            smart_ptr<I_Value> v = Made(kTypeLLong);
            v->put_LLong(r.id);
            mValues.push_back(v);
            v = Made(kTypeDouble);
            v->put_Double(r.amount);
            mValues.push_back(v);
            v = Made(kTypeText);
            v->put_String(String(r.name.c_str()));
            mValues.push_back(v);
            v = Made(kTypeBoolean);
            v->put_Boolean(r.flag);
            mValues.push_back(v);
            v = Made(kTypeLLong);
            v->put_LLong(r.count);
            mValues.push_back(v);
        }
    }
    void Rewind() { mNext = 0; }
    u32 get_ColumnCount() const override { return kColumns; }
    String get_ColumnName(u32 i) const override {
        static const char* const kNames[] = {"id", "amount", "name", "flag", "count"};
        return String(kNames[i]);
    }
    bool NextRecord() override {
        if (mNext >= mValues.size() / kColumns) return false;
        mCurrent = mNext++;
        return true;
    }
    smart_ptr<I_Value> get_Value(u32 i) const override { return mValues[mCurrent * kColumns + i]; }

  private:
    std::vector<smart_ptr<I_Value>> mValues;
    std::size_t mNext = 0, mCurrent = 0;
};

void AppendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(c));
            out += b;
        } else {
            if (c == '"' || c == '/' || c == '\\') out += '\\';
            out += c;
        }
    }
    out += '"';
}

std::string PlainJson(const std::vector<Row>& rows) {
    std::string out = "{\r\n\t\"fields\": [\"id\",\"amount\",\"name\",\"flag\",\"count\"],\r\n\t\"records\": [\r\n";
    char b[64];
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        if (k) out += ",\r\n";
        out += "\t\t[";
        std::snprintf(b, sizeof b, "%lld,%15.6f,", static_cast<long long>(r.id), r.amount);
        out += b;
        AppendJsonString(out, r.name);
        std::snprintf(b, sizeof b, ",%s,%lld]", r.flag ? "true" : "false", static_cast<long long>(r.count));
        out += b;
    }
    out += "\r\n\t]\r\n}";
    return out;
}

struct Fixture {
    Fixture() : rows(MakeRows()) {
        internal::RegisterStandardValues();
        cursor = smart_ptr<PreparedCursor>(new PreparedCursor(rows));
        String doc = zsql::CursorToJSON(smart_ptr<zsql::I_SqliteCursor>(cursor.get()));
        const std::string plain = PlainJson(rows);
        std::string ours(static_cast<std::size_t>(doc.length()), '\0');
        for (i32 i = 0; i < doc.length(); ++i) ours[static_cast<std::size_t>(i)] = static_cast<char>(doc.charAt(i));
        if (ours != plain) {
            std::fprintf(stderr, "the two documents differ\n");
            std::abort();
        }
    }
    std::vector<Row> rows;
    smart_ptr<PreparedCursor> cursor;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_CursorToJSON(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        f.cursor->Rewind();
        String doc = zsql::CursorToJSON(smart_ptr<zsql::I_SqliteCursor>(f.cursor.get()));
        benchmark::DoNotOptimize(doc.length());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRows));
}
BENCHMARK(BM_CursorToJSON)->Unit(benchmark::kMillisecond);

void BM_PlainStringSnprintf(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        std::string doc = PlainJson(f.rows);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRows));
}
BENCHMARK(BM_PlainStringSnprintf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
