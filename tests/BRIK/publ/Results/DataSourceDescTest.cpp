#include <gtest/gtest.h>

#include <vector>

#include "Interfaces/I_RemoteObject.h"
#include "Packets/MemoryPacket.h"
#include "Results/DataSourceDesc.h"
#include "Values/Value_Numeric.h"

using namespace brik;
using namespace brik::zsql;

namespace {

// A database of the local kernel: no remote id.
class LocalSqlDb : public I_SqlDatabase {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LocalSqlDb)
    BRIK_INTERFACE(I_SqlDatabase, ::brik::iid::I_SqlDatabase)
    BRIK_INTERFACE_TABLE_END()

  public:
    u32 get_CursorCount() const override { return 0; }
    I_Cursor* get_Cursor(u32) const override { return nullptr; }
};

// A client's proxy of a server database.
class ProxySqlDb : public I_SqlDatabase, public I_RemoteObject {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ProxySqlDb)
    BRIK_INTERFACE(I_SqlDatabase, ::brik::iid::I_SqlDatabase)
    BRIK_INTERFACE(I_RemoteObject, ::brik::iid::I_RemoteObject)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit ProxySqlDb(u64 id) : mId(id) {}
    u32 get_CursorCount() const override { return 0; }
    I_Cursor* get_Cursor(u32) const override { return nullptr; }
    u64 get_RemoteID() const override { return mId; }

  private:
    u64 mId;
};

smart_ptr<I_Value> UShort(u16 n) {
    smart_ptr<I_Value> value(new Value_ushort_null());
    value->put_UShort(n);
    return value;
}

struct ReadParam {
    String name;
    u32 type = 0;
    u32 length = 0;
    u8 nullable = 0;
    u8 isNull = 0;
    u16 value = 0;
};

// Reads what To wrote, for descriptions whose values are UShorts.
std::vector<ReadParam> ReadBack(MemoryPacketRcv& in, bool withRemoteId, u16& type, u64& remoteId) {
    type = in.get_UShortParam();
    remoteId = withRemoteId ? in.get_RemoteIDParam() : 0;
    std::vector<ReadParam> params(in.get_ULongParam());
    for (ReadParam& p : params) {
        in.get_StringParam(p.name);
        p.type = in.get_ULongParam();
        p.length = in.get_ULongParam();
        p.nullable = in.get_ByteParam();
        p.isNull = in.get_ByteParam();
        if (!p.isNull) p.value = in.get_UShortParam();
    }
    return params;
}

}  // namespace

TEST(DataSourceDesc, NewDescriptionIsEmptyAndIndexesOutsideAnswerNothing) {
    smart_ptr<DataSourceDesc> desc(new DataSourceDesc);
    EXPECT_EQ(desc->get_Type(), kDataSource_None);
    EXPECT_EQ(desc->get_ParamCount(), 0u);
    EXPECT_FALSE(desc->get_ZeloraDb());
    EXPECT_FALSE(desc->get_ParamValue(String(u"ELockType")));
    EXPECT_EQ(desc->QueryInterface(iid::I_Serializable), static_cast<I_Serializable*>(desc.get()));

    desc->put_Param(String(u"p"), UShort(1));
    for (u32 index : {0u, 2u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(desc->get_ParamName(index).isEmpty()) << index;
        EXPECT_FALSE(desc->get_ParamValue(index)) << index;
    }
}

TEST(DataSourceDesc, FirstOfRepeatedNamesAnswersExactName) {
    smart_ptr<I_Value> x = UShort(7), y = UShort(8);
    smart_ptr<DataSourceDesc> desc(new DataSourceDesc(kDataSource_Zelora));
    desc->put_Param(String(u"Mode"), x);
    desc->put_Param(String(u"Mode"), y);
    EXPECT_EQ(x->get_RefsCount(), 2u);
    EXPECT_EQ(desc->get_ParamCount(), 2u);
    EXPECT_EQ(desc->get_ParamValue(String(u"Mode")).get(), x.get());
    EXPECT_EQ(desc->get_ParamValue(2u).get(), y.get());
    EXPECT_TRUE(desc->get_ParamName(2) == u"Mode");
    EXPECT_FALSE(desc->get_ParamValue(String(u"mode")));
    desc = nullptr;
    EXPECT_EQ(x->get_RefsCount(), 1u);
}

TEST(DataSourceDesc, ZeloraSourceCarriesTheThreeCursorOptions) {
    smart_ptr<I_SqlDatabase> db(new LocalSqlDb);
    smart_ptr<DataSourceDesc> desc = CreateDataSource_Zelora(db, kCursorLocation_Server, kLockType_ReadWrite,
                                                             kCursorDirection_ForwardOnly);
    EXPECT_EQ(desc->get_RefsCount(), 1u);
    EXPECT_EQ(desc->get_Type(), kDataSource_Zelora);
    EXPECT_EQ(desc->get_ZeloraDb().get(), db.get());
    ASSERT_EQ(desc->get_ParamCount(), 3u);
    const char16_t* names[] = {u"ECursorLocation", u"ELockType", u"ECursorDirection"};
    const u16 numbers[] = {2, 3, 1};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_TRUE(desc->get_ParamName(i + 1) == names[i]) << i;
        smart_ptr<I_Value> value = desc->get_ParamValue(i + 1);
        EXPECT_EQ(value->get_Type(), kTypeUShort);
        EXPECT_TRUE(value->get_IsNullable());
        EXPECT_FALSE(value->get_IsNull());
        EXPECT_EQ(value->get_UShort(), numbers[i]);
    }
}

TEST(DataSourceDesc, ToWritesTheDescriptionAsOneItem) {
    smart_ptr<DataSourceDesc> desc = CreateDataSource_Zelora(
        smart_ptr<I_SqlDatabase>(new ProxySqlDb(0x1122334455667788ULL)), kCursorLocation_Server,
        kLockType_ReadWrite, kCursorDirection_ForwardOnly);
    smart_ptr<I_Value> nullValue(new Value_ushort_null());
    desc->put_Param(String(u"Unset"), nullValue);
    desc->put_Param(String(u"Missing"), nullptr);

    MemoryPacketSnd out;
    out.put_ItemCount(7);
    desc->To(&out, false);
    EXPECT_EQ(out.get_ItemCount(), 8u);

    MemoryPacketRcv in(out);
    u16 type = 0;
    u64 remoteId = 0;
    std::vector<ReadParam> params = ReadBack(in, true, type, remoteId);
    EXPECT_EQ(in.get_Remaining(), 0u);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(remoteId, 0x1122334455667788ULL);
    ASSERT_EQ(params.size(), 5u);
    const char16_t* names[] = {u"ECursorLocation", u"ELockType", u"ECursorDirection", u"Unset", u"Missing"};
    const u16 numbers[] = {2, 3, 1, 0, 0};
    for (u32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(params[i].name == names[i]);
        smart_ptr<I_Value> value = desc->get_ParamValue(i + 1);
        EXPECT_EQ(params[i].type, value ? value->get_Type() : 0u);
        EXPECT_EQ(params[i].length, value ? value->get_Length() : 0u);
        EXPECT_EQ(params[i].nullable, 1u);
        EXPECT_EQ(params[i].isNull, i >= 3 ? 1u : 0u);
        EXPECT_EQ(params[i].value, numbers[i]);
    }
}

TEST(DataSourceDesc, RemoteIdOnlyForZeloraSources) {
    struct Case {
        EDataSourceType type;
        smart_ptr<I_SqlDatabase> db;
        bool written;
        u64 id;
    };
    const Case cases[] = {
        {kDataSource_Zelora, new ProxySqlDb(42), true, 42},
        // A database of the local kernel, or none, has no remote id to tell.
        {kDataSource_Zelora, new LocalSqlDb, true, 0},
        {kDataSource_Zelora, nullptr, true, 0},
        {kDataSource_None, new ProxySqlDb(42), false, 0},
    };
    for (const Case& c : cases) {
        smart_ptr<DataSourceDesc> desc(new DataSourceDesc(c.type));
        desc->put_ZeloraDb(c.db);
        MemoryPacketSnd out;
        desc->To(&out);
        EXPECT_EQ(out.get_Payload().size(), c.written ? 14u : 6u);
        MemoryPacketRcv in(out);
        u16 type = 0;
        u64 remoteId = 0;
        EXPECT_TRUE(ReadBack(in, c.written, type, remoteId).empty());
        EXPECT_EQ(type, static_cast<u16>(c.type));
        EXPECT_EQ(remoteId, c.id);
        EXPECT_EQ(in.get_Remaining(), 0u);
    }
}
