// The wire reader (From) of every value kind fed with random bytes and with truncated, bit-flipped
// and count-poked forms of real packets: it may refuse with an xException, never crash, and never
// ask for much more memory than the packet holds. Global operator new is replaced in this program to
// record the largest request while a case runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "../ValueTestSupport.h"
#include "Packets/MemoryPacket.h"
#include "Values/Array/Value_Array.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_enum.h"
#include "Values/Variant/Value_Variant.h"

namespace {

// The program is single-threaded while cases run.
bool gWatching = false;
std::size_t gLargest = 0;
std::size_t gLimit = 0;

void* Allocate(std::size_t n) {
    if (gWatching) {
        if (n > gLargest) gLargest = n;
        // Refused at once so a runaway request is reported, not attempted.
        if (n > gLimit) throw std::bad_alloc();
    }
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

// Out of line so the compiler, seeing free() under an inlined delete, does not take it for a
// mismatch with the (replaced) new.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace brik::test {
namespace {

constexpr u32 kSeed = 0x5EEDF00Du;
#if defined(__SANITIZE_THREAD__)
// One thread here: ThreadSanitizer finds nothing more and runs these cases twenty times slower.
constexpr int kCasesPerKind = 150;
#else
constexpr int kCasesPerKind = 2000;
#endif
// A reader may hold a few copies of what it reads (UTF-16 from bytes doubles it) plus fixed
// bookkeeping; anything past this is a count believed before it was checked.
constexpr std::size_t kFactor = 4;
constexpr std::size_t kSlack = 1024;
// An array's stored form keeps one map bit per NULL item and its open form one pointer per item.
constexpr std::size_t kArrayFactor = 8 * sizeof(void*);

using Maker = std::function<smart_ptr<I_Value>()>;

// A packet that does not check the lengths its readers ask for: bytes past the end read as zeros.
// A reader must refuse a count beyond its packet by itself, whatever packet carries it.
class LaxPacket : public MemoryPacketRcv {
  public:
    using MemoryPacketRcv::MemoryPacketRcv;
    void get_BinaryParam(void* destination, u32 length) override {
        u32 have = std::min(length, get_Remaining());
        MemoryPacketRcv::get_BinaryParam(destination, have);
        if (destination && length > have) std::memset(static_cast<char*>(destination) + have, 0, length - have);
    }
};

struct Kind {
    std::string name;
    Maker make;
    // Valid wire forms to mutate.
    std::vector<std::vector<u8>> seeds;
    std::size_t factor = kFactor;
};

std::vector<u8> Encode(const I_Value& v, I_Converter* converter) {
    MemoryPacketSnd snd(converter);
    I_Serializable* s = QueryInterfaceAs<I_Serializable>(&v, iid::I_Serializable);
    if (s) s->To(&snd);
    return snd.get_Payload();
}

smart_ptr<I_Value> MakeCompound() {
    smart_ptr<ValueParts> parts(new ValueParts());
    int chars = 8;
    smart_ptr<I_Value> a = Make(kTypeLong, 1);
    smart_ptr<I_Value> b = Make(kTypeString, 1, &chars);
    smart_ptr<I_Value> c = Make(kTypeVarBinary, 1);
    smart_ptr<I_Value> d = Make(kTypeVariant, 1);
    for (auto& p : {a, b, c, d}) parts->AddItem(p.get());
    return smart_ptr<I_Value>(CreateValueCompound(parts));
}

class WireFuzz : public RegisteredValues {
  protected:
    void SetUp() override {
        mEnum8 = smart_ptr<I_Type_Enumerated>(new FakeEnumType({u"red", u"green", u"blue"}, 255));
        mEnum16 = smart_ptr<I_Type_Enumerated>(new FakeEnumType({u"north", u"south"}, 65535));
    }

    // Every code the registry makes, nullable and not, plus the kinds that need arguments.
    std::vector<Kind> Kinds() {
        std::vector<Kind> kinds;
        for (u32 code = 0; code <= 120; ++code) {
            for (u16 flags : {u16(0), u16(1)}) {
                int chars = 12;
                bool text = code == kTypeString || code == kTypeVarChar;
                smart_ptr<I_Value> probe = Make(code, flags, text ? &chars : nullptr);
                if (!probe) continue;
                kinds.push_back({"code " + std::to_string(code) + (flags ? " nullable" : ""),
                                 [code, flags, text] {
                                     int c = 12;
                                     return Make(code, flags, text ? &c : nullptr);
                                 },
                                 {},
                                 code == kTypeArray ? kArrayFactor : kFactor});
            }
        }
        for (auto type : {mEnum8, mEnum16}) {
            for (u16 flags : {u16(0), u16(1)}) {
                kinds.push_back({"enum " + std::to_string(type->get_MaxIdentCount()) + (flags ? " nullable" : ""),
                                 [type, flags] { return smart_ptr<I_Value>(internal::CreateValue_Enum(type, flags, false)); },
                                 {}});
            }
        }
        kinds.push_back({"compound", [] { return MakeCompound(); }, {}});
        for (u32 itemType : {kTypeLong, kTypeString, kTypeDouble, kTypeVarBinary, kTypeVariant, kTypeDate}) {
            kinds.push_back({"array of " + std::to_string(itemType),
                             [itemType] { return smart_ptr<I_Value>(new Value_Array_null(itemType, 0)); },
                             {},
                             kArrayFactor});
        }
        return kinds;
    }

    // Values with content for the seeds of one kind: its test counters, a text, and for the
    // containers a few items of several kinds.
    std::vector<smart_ptr<I_Value>> Samples(const Kind& kind) {
        std::vector<smart_ptr<I_Value>> out;
        smart_ptr<I_Value> a = kind.make();
        a->Init();
        a->Increment();
        out.push_back(a);
        smart_ptr<I_Value> b = kind.make();
        try {
            b->put_String(u"caf\u00E9 12 \u20AC");
        } catch (const xException&) {
        }
        out.push_back(b);
        smart_ptr<I_Value> c = kind.make();
        if (c->get_IsNullable()) c->put_IsNull(true);
        out.push_back(c);
        if (QueryInterfaceAs<I_ValueVariant>(a.get(), iid::I_ValueVariant)) {
            int chars = 5;
            for (smart_ptr<I_Value> inner : {Make(kTypeLong), Make(kTypeString, 0, &chars), Make(kTypeDouble)}) {
                inner->put_String(u"42");
                smart_ptr<I_Value> w = kind.make();
                QueryInterfaceAs<I_ValueVariant>(w.get(), iid::I_ValueVariant)->put_VariantValue(inner);
                out.push_back(w);
            }
        }
        if (I_ValueArray* arr = QueryInterfaceAs<I_ValueArray>(a.get(), iid::I_ValueArray)) {
            smart_ptr<I_Value> w = kind.make();
            I_ValueArray* wa = QueryInterfaceAs<I_ValueArray>(w.get(), iid::I_ValueArray);
            wa->put_DimSize(4);
            for (u32 i = 1; i <= 4; i += 2) {
                smart_ptr<I_Value> item = Make(arr->get_ItemsType(), 1);
                if (!item) continue;
                item->Init();
                wa->put_ValueAt(i, item);
            }
            out.push_back(w);
        }
        if (Value_Compound* comp = dynamic_cast<Value_Compound*>(a.get())) {
            comp->get_SubValue(1)->put_Long(7);
            comp->get_SubValue(2)->put_String(u"pear");
        }
        return out;
    }

    smart_ptr<I_Type_Enumerated> mEnum8;
    smart_ptr<I_Type_Enumerated> mEnum16;
    FakeUtf8Converter mUtf8;
};

// Big-endian u32 over four bytes at pos.
void Poke(std::vector<u8>& bytes, std::size_t pos, u32 v) {
    for (int i = 0; i < 4 && pos + static_cast<std::size_t>(i) < bytes.size(); ++i)
        bytes[pos + static_cast<std::size_t>(i)] = static_cast<u8>(v >> (24 - 8 * i));
}

std::vector<u8> Mutate(std::mt19937& rng, const std::vector<std::vector<u8>>& seeds) {
    auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
    const std::vector<u8>& seed = seeds[pick(static_cast<u32>(seeds.size()))];
    std::vector<u8> bytes = seed;
    switch (pick(5)) {
        case 0: {  // random bytes
            bytes.resize(pick(64));
            for (u8& b : bytes) b = static_cast<u8>(rng());
            break;
        }
        case 1:  // cut short
            bytes.resize(seed.empty() ? 0 : pick(static_cast<u32>(seed.size())));
            break;
        case 2: {  // a few bits flipped
            if (bytes.empty()) break;
            for (u32 i = 0, n = 1 + pick(4); i < n; ++i)
                bytes[pick(static_cast<u32>(bytes.size()))] ^= static_cast<u8>(1u << pick(8));
            break;
        }
        case 3: {  // a count field made huge or off by one
            static const u32 kCounts[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu, 0x3FFFFFF0u,
                                          0x3FFFFFF1u, 0x00FFFFFFu, 0x10000u,    0x100u,      0u};
            if (bytes.empty()) break;
            u32 v = pick(3) == 0 ? static_cast<u32>(seed.size() + pick(3)) : kCounts[pick(10)];
            Poke(bytes, pick(static_cast<u32>(bytes.size())), v);
            break;
        }
        default: {  // random bytes spliced in
            std::size_t at = bytes.empty() ? 0 : pick(static_cast<u32>(bytes.size()));
            std::vector<u8> noise(1 + pick(12));
            for (u8& b : noise) b = static_cast<u8>(rng());
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), noise.begin(), noise.end());
            break;
        }
    }
    return bytes;
}

TEST_F(WireFuzz, EveryKindRefusesDamagedPacketsWithoutCrashOrHugeAllocation) {
    std::vector<Kind> kinds = Kinds();
    ASSERT_GE(kinds.size(), 40u);
    std::mt19937 rng(kSeed);
    std::size_t largestSeen = 0;
    for (Kind& kind : kinds) {
        SCOPED_TRACE(kind.name + ", seed " + std::to_string(kSeed));
        for (const smart_ptr<I_Value>& v : Samples(kind)) {
            kind.seeds.push_back(Encode(*v, nullptr));
            kind.seeds.push_back(Encode(*v, &mUtf8));
        }
        int refused = 0;
        for (int c = 0; c < kCasesPerKind; ++c) {
            std::vector<u8> bytes = Mutate(rng, kind.seeds);
            bool withConverter = rng() % 2 == 0;
            bool remote = rng() % 4 == 0;
            smart_ptr<I_Value> value = kind.make();
            if (remote) value->put_IsRemote(true);
            I_Serializable* reader = QueryInterfaceAs<I_Serializable>(value.get(), iid::I_Serializable);
            ASSERT_NE(reader, nullptr);
            bool lax = rng() % 2 == 0;
            std::unique_ptr<MemoryPacketRcv> packet;
            if (lax)
                packet.reset(new LaxPacket(bytes.data(), static_cast<u32>(bytes.size()), 1, withConverter ? &mUtf8 : nullptr));
            else
                packet.reset(
                    new MemoryPacketRcv(bytes.data(), static_cast<u32>(bytes.size()), 1, withConverter ? &mUtf8 : nullptr));
            std::string failure;
            gLargest = 0;
            gLimit = kSlack + kind.factor * bytes.size();
            gWatching = true;
            try {
                reader->From(packet.get());
            } catch (const xException&) {
                ++refused;
            } catch (const std::bad_alloc&) {
                failure = "allocation refused";
            } catch (const std::exception& e) {
                failure = std::string("not an xException: ") + e.what();
            } catch (...) {
                failure = "not an xException";
            }
            gWatching = false;
            largestSeen = std::max(largestSeen, gLargest);
            ASSERT_LE(gLargest, gLimit) << "case " << c << ", " << bytes.size() << " bytes" << (lax ? ", lax" : "");
            ASSERT_EQ(failure, "") << "case " << c << ", " << bytes.size() << " bytes" << (lax ? ", lax" : "");
            // What was read must be usable: its text and a copy.
            try {
                value->get_String(-1);
                value->Clone(true);
            } catch (const xException&) {
            }
        }
        // The mutations reach the checks: a kind that never refuses is read by no reader at all.
        EXPECT_GT(refused, 0);
    }
    EXPECT_GT(largestSeen, 0u) << "the allocation watch saw nothing";
}

// A count taken straight from the wire, beyond the packet, is refused before it is used, by the
// value itself (the packet here checks nothing).
TEST_F(WireFuzz, HugeCountsAreRefusedWithTheBrokenPacketCode) {
    struct Row {
        const char* what;
        Maker make;
        std::vector<u8> bytes;
    };
    int chars = 10;
    const std::vector<Row> rows = {
        {"array item count", [] { return smart_ptr<I_Value>(new Value_Array_null()); },
         {0, 0, 0, 0, kTypeString, 0xFF, 0xFF, 0xFF, 0xF0}},
        {"binary length", [] { return Make(kTypeVarBinary, 1); }, {0, 0xFF, 0xFF, 0xFF, 0xF0, 1, 2}},
        {"variant length", [] { return Make(kTypeVariant, 1); }, {0, 0, 0, 0, kTypeLong, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"text length", [&] { return Make(kTypeString, 1, &chars); }, {0x3F, 0xFF, 0xFF, 0xF0, 1, 'a'}},
        {"text length past the packet", [&] { return Make(kTypeVarChar, 1, &chars); }, {0, 0, 1, 0, 0, 'a', 0}},
    };
    for (const Row& r : rows) {
        for (bool remote : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (remote ? " (remote)" : ""));
            smart_ptr<I_Value> v = r.make();
            v->put_IsRemote(remote);
            LaxPacket packet(r.bytes.data(), static_cast<u32>(r.bytes.size()));
            gLargest = 0;
            gLimit = kSlack + kFactor * r.bytes.size();
            gWatching = true;
            u32 code = 0;
            try {
                QueryInterfaceAs<I_Serializable>(v.get(), iid::I_Serializable)->From(&packet);
            } catch (const xException& e) {
                code = e.get_ErrorCode();
            } catch (const std::bad_alloc&) {
                // refused by the watch: reported below
            }
            gWatching = false;
            EXPECT_EQ(code, 0x82515u);
            EXPECT_LE(gLargest, gLimit);
        }
    }
}

}  // namespace
}  // namespace brik::test
