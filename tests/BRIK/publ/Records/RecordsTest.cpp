#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Records/Records.h"

namespace brik {
namespace {

// What the finaliser saw, call by call.
struct FinalizeCall {
    I_ForeignPlugin* object;
    void* xtra;
    void* backRefValue;
};
std::vector<FinalizeCall> gCalls;
void* gEngineSlot = nullptr;  // the foreign engine's pointer back to our object

void RecordFinalize(I_ForeignPlugin* object) {
    gCalls.push_back({object, object->get_Xtra(), gEngineSlot});
}

class ForeignPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gCalls.clear();
        gEngineSlot = nullptr;
    }
};

TEST_F(ForeignPluginTest, AnswersItsInterfaceOnly) {
    smart_ptr<ForeignPlugin> plugin(new ForeignPlugin);
    void* asPlugin = plugin->QueryInterface(iid::I_ForeignPlugin);
    EXPECT_EQ(asPlugin, static_cast<I_ForeignPlugin*>(plugin.get()));
    EXPECT_EQ(plugin->QueryInterface(iid::I_Value), nullptr);
    EXPECT_EQ(plugin->QueryInterface(iid::I_Unknown), static_cast<I_Unknown*>(plugin.get()));
    // QueryInterface adds no reference.
    EXPECT_EQ(plugin->get_RefsCount(), 1u);
}

TEST_F(ForeignPluginTest, NewSlotIsEmpty) {
    smart_ptr<ForeignPlugin> plugin(new ForeignPlugin);
    EXPECT_EQ(plugin->get_Xtra(), nullptr);
    EXPECT_EQ(plugin->get_BackRef(), nullptr);
}

TEST_F(ForeignPluginTest, BackRefIsNulledAtDestructionWithoutFinalizer) {
    smart_ptr<ForeignPlugin> plugin(new ForeignPlugin);
    gEngineSlot = plugin.get();
    plugin->put_BackRef(&gEngineSlot);
    EXPECT_EQ(plugin->get_BackRef(), &gEngineSlot);
    plugin = nullptr;
    EXPECT_EQ(gEngineSlot, nullptr);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ForeignPluginTest, FinalizerRunsOnceAfterBackRefWithDataStillReadable) {
    int engineData = 0;
    ForeignPlugin* raw = new ForeignPlugin;
    smart_ptr<ForeignPlugin> plugin(raw);
    gEngineSlot = raw;
    plugin->put_BackRef(&gEngineSlot);
    plugin->put_Xtra(&engineData);
    plugin->put_Finalize(&RecordFinalize);
    EXPECT_EQ(plugin->get_Xtra(), &engineData);
    EXPECT_TRUE(gCalls.empty());
    plugin = nullptr;
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].object, static_cast<I_ForeignPlugin*>(raw));
    EXPECT_EQ(gCalls[0].xtra, &engineData);
    EXPECT_EQ(gCalls[0].backRefValue, nullptr);  // nulled before the finaliser ran
}

// Copies do not share the engine's attachment, so the engine hears of the end exactly once.
TEST_F(ForeignPluginTest, CopiesDoNotShareTheAttachment) {
    int engineData = 0;
    {
        smart_ptr<DumpResult> original(new DumpResult);
        gEngineSlot = original.get();
        original->put_BackRef(&gEngineSlot);
        original->put_Xtra(&engineData);
        original->put_Finalize(&RecordFinalize);

        smart_ptr<DumpResult> copy(new DumpResult(*original));
        EXPECT_EQ(copy->get_Xtra(), nullptr);
        EXPECT_EQ(copy->get_BackRef(), nullptr);
        copy = nullptr;
        EXPECT_TRUE(gCalls.empty());
        EXPECT_NE(gEngineSlot, nullptr);  // the original is still alive and attached
    }
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].xtra, &engineData);
    EXPECT_EQ(gEngineSlot, nullptr);
}

class MixedIn : public ForeignPlugin_imp {
  public:
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MixedIn)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()
};

TEST_F(ForeignPluginTest, AssignmentKeepsEachObjectsOwnAttachment) {
    int dataA = 0;
    int dataB = 0;
    void* slotB = nullptr;
    {
        MixedIn a;
        MixedIn b;
        a.put_Xtra(&dataA);
        a.put_Finalize(&RecordFinalize);
        b.put_Xtra(&dataB);
        b.put_BackRef(&slotB);
        slotB = &b;
        static_cast<ForeignPlugin_imp&>(b) = a;
        EXPECT_EQ(b.get_Xtra(), &dataB);
        EXPECT_EQ(b.get_BackRef(), &slotB);
    }
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].xtra, &dataA);
    EXPECT_EQ(slotB, nullptr);
}

// ---- DumpResult / ImportResult ----

template <class R>
class ResultRecordTest : public ::testing::Test {};
using ResultTypes = ::testing::Types<DumpResult, ImportResult>;
TYPED_TEST_SUITE(ResultRecordTest, ResultTypes);

u32 Successful(const DumpResult& r) { return r.get_SuccessfulCount(); }
u32 Successful(const ImportResult& r) { return r.get_AsULong(); }
void SetSuccessful(DumpResult& r, u32 n) { r.put_SuccessfulCount(n); }
void SetSuccessful(ImportResult& r, u32 n) { r.put_AsULong(n); }
// Only a dump counts failures.
constexpr bool HasFailedCount(const DumpResult*) { return true; }
constexpr bool HasFailedCount(const ImportResult*) { return false; }

TYPED_TEST(ResultRecordTest, DefaultIsEmpty) {
    smart_ptr<TypeParam> result(new TypeParam);
    EXPECT_EQ(result->get_Options(), 0u);
    EXPECT_EQ(Successful(*result), 0u);
    if constexpr (HasFailedCount(static_cast<TypeParam*>(nullptr))) {
        EXPECT_EQ(result->get_FailedCount(), 0u);
    }
    EXPECT_FALSE(result->get_Warnings());
    EXPECT_FALSE(result->get_Outputs());
}

TYPED_TEST(ResultRecordTest, OptionsStartTheirLists) {
    struct Case {
        u16 options;
        bool warnings;
        bool outputs;
    };
    const Case cases[] = {{0x0, false, false}, {0x1, true, false}, {0x4, false, true},
                          {0x5, true, true},   {0x2, false, false}};
    for (const Case& c : cases) {
        smart_ptr<TypeParam> result(new TypeParam(c.options));
        EXPECT_EQ(result->get_Options(), c.options);
        EXPECT_EQ(static_cast<bool>(result->get_Warnings()), c.warnings) << c.options;
        EXPECT_EQ(static_cast<bool>(result->get_Outputs()), c.outputs) << c.options;
        if (c.warnings) {
            EXPECT_EQ(result->get_Warnings()->get_Count(), 0u);
        }
    }
}

TYPED_TEST(ResultRecordTest, ListsCollectTextsAndGetterGivesNewReference) {
    smart_ptr<TypeParam> result(new TypeParam(0x1));
    smart_ptr<ArrayOfStrings> warnings = result->get_Warnings();
    EXPECT_EQ(warnings->get_RefsCount(), 2u);
    warnings->AddItem(String(u"row 3 skipped"));
    EXPECT_EQ(result->get_Warnings()->get_Count(), 1u);
    EXPECT_TRUE((*result->get_Warnings())[0] == u"row 3 skipped");
    result = nullptr;
    EXPECT_EQ(warnings->get_RefsCount(), 1u);  // the record released its list
}

TYPED_TEST(ResultRecordTest, PutListSetsItsOption) {
    smart_ptr<TypeParam> result(new TypeParam);
    smart_ptr<ArrayOfStrings> outputs(new ArrayOfStrings);
    result->put_Outputs(outputs);
    EXPECT_EQ(result->get_Options(), 0x4u);
    EXPECT_EQ(result->get_Outputs().get(), outputs.get());
    EXPECT_EQ(outputs->get_RefsCount(), 2u);
    smart_ptr<ArrayOfStrings> warnings(new ArrayOfStrings);
    result->put_Warnings(warnings);
    EXPECT_EQ(result->get_Options(), 0x5u);
    // Replacing releases the old list.
    result->put_Outputs(smart_ptr<ArrayOfStrings>(new ArrayOfStrings));
    EXPECT_EQ(outputs->get_RefsCount(), 1u);
    // Dropping a list turns its option off, so nobody appends to a missing list.
    result->put_Warnings(nullptr);
    EXPECT_EQ(result->get_Options(), 0x4u);
    EXPECT_EQ(warnings->get_RefsCount(), 1u);
}

TYPED_TEST(ResultRecordTest, CopyTakesOnlyTheCounts) {
    smart_ptr<TypeParam> result(new TypeParam(0x5));
    SetSuccessful(*result, 12);
    if constexpr (HasFailedCount(static_cast<TypeParam*>(nullptr))) result->put_FailedCount(3);
    smart_ptr<TypeParam> copy(new TypeParam(*result));
    EXPECT_EQ(Successful(*copy), 12u);
    if constexpr (HasFailedCount(static_cast<TypeParam*>(nullptr))) {
        EXPECT_EQ(copy->get_FailedCount(), 3u);
    }
    EXPECT_EQ(copy->get_Options(), 0u);
    EXPECT_FALSE(copy->get_Warnings());
    EXPECT_FALSE(copy->get_Outputs());
    EXPECT_EQ(copy->get_RefsCount(), 1u);
}

TYPED_TEST(ResultRecordTest, AnswersPluginInterfaceOnly) {
    smart_ptr<TypeParam> result(new TypeParam);
    EXPECT_EQ(result->QueryInterface(iid::I_ForeignPlugin),
              static_cast<I_ForeignPlugin*>(result.get()));
    EXPECT_EQ(result->QueryInterface(iid::I_Value), nullptr);
}

// ---- EncryptionKey ----

TEST(EncryptionKey, CopiesBytesAndOwnsThem) {
    u8 bytes[] = {1, 2, 3, 250};
    smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(bytes, 4));
    EXPECT_EQ(key->get_RefsCount(), 1u);  // made with count 0, the smart_ptr took the first
    bytes[0] = 99;
    ASSERT_EQ(key->Size(), 4u);
    EXPECT_NE(key->Key(), bytes);
    EXPECT_EQ(std::memcmp(key->Key(), "\x01\x02\x03\xFA", 4), 0);

    smart_ptr<EncryptionKey> copy(new EncryptionKey(*key));
    EXPECT_NE(copy->Key(), key->Key());
    EXPECT_EQ(std::memcmp(copy->Key(), key->Key(), 4), 0);
    EXPECT_EQ(copy->get_RefsCount(), 1u);
}

TEST(EncryptionKey, EmptyKeyHoldsNothing) {
    smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(nullptr, 0));
    EXPECT_EQ(key->Size(), 0u);
    EXPECT_EQ(key->Key(), nullptr);
    EXPECT_EQ(key->ToString().length(), 0);
    smart_ptr<EncryptionKey> copy(new EncryptionKey(*key));
    EXPECT_EQ(copy->Key(), nullptr);
}

TEST(EncryptionKey, ToStringCarriesEachByteAsOneUnit) {
    const u8 bytes[] = {0x41, 0x00, 0xE9};
    smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(bytes, 3));
    String text = key->ToString();
    ASSERT_EQ(text.length(), 3);
    EXPECT_EQ(text.charAt(0), u'\x41');
    EXPECT_EQ(text.charAt(1), u'\0');
    EXPECT_EQ(text.charAt(2), u'\xE9');
}

TEST(EncryptionKey, NullBytesWithLengthFail) {
    EXPECT_THROW(EncryptionKey(nullptr, 5), xInternalError);
}

TEST(EncryptionKey, AnswersOnlyIdentity) {
    const u8 bytes[] = {7};
    smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(bytes, 1));
    EXPECT_EQ(key->QueryInterface(iid::I_Unknown), static_cast<I_Unknown*>(key.get()));
    EXPECT_EQ(key->QueryInterface(iid::I_ForeignPlugin), nullptr);
}

// ---- Version ----

TEST(KernelVersion, TextIsNumbersJoinedByPointsWithTrailingBlank) {
    std::string expected = std::to_string(gKernelVersionMajor) + "." +
                           std::to_string(gKernelVersionMinor) + "." +
                           std::to_string(gKernelVersionRevision) + " ";
    EXPECT_EQ(std::string(GetKernelVersionString()), expected);
    EXPECT_EQ(GetKernelVersionString(), gKernelVersionString);
}

TEST(KernelVersion, PackedFormOfAFinalRelease) {
    EXPECT_EQ(gKernelVersionStage, 0x80u);
    EXPECT_EQ(gKernelVersionInternalRelease, 0u);
    EXPECT_EQ(gKernelVersion >> 24, gKernelVersionMajor);
    EXPECT_EQ((gKernelVersion >> 20) & 0xF, gKernelVersionMinor);
    EXPECT_EQ((gKernelVersion >> 16) & 0xF, gKernelVersionRevision);
    EXPECT_EQ((gKernelVersion >> 8) & 0xFF, 0x80u);
    EXPECT_EQ(gKernelVersion & 0xFF, 0u);
}

}  // namespace
}  // namespace brik
