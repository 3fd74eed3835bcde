#include "Results/DataSourceDesc.h"

#include <utility>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_RemoteObject.h"
#include "Packets/I_PacketSnd.h"
#include "Values/Value_Numeric.h"

namespace brik::zsql {

DataSourceDesc::DataSourceDesc(EDataSourceType type)
    : mType(type), mNames(new ArrayOfNames(10)), mValues(new ArrayOfValues(10)) {}

void DataSourceDesc::put_Param(const String& name, smart_ptr<I_Value> value) {
    mNames->AddItem(name);
    mValues->AddItem(value.get());
}

const String& DataSourceDesc::get_ParamName(u32 index) const {
    if (index == 0 || index > mNames->get_Count()) return String::sEmpty();
    return (*mNames)[index - 1];
}

smart_ptr<I_Value> DataSourceDesc::get_ParamValue(u32 index) const {
    if (index == 0 || index > mValues->get_Count()) return nullptr;
    return smart_ptr<I_Value>((*mValues)[index - 1]);
}

smart_ptr<I_Value> DataSourceDesc::get_ParamValue(const String& name) const {
    const u32 count = mNames->get_Count();
    for (u32 i = 0; i < count; ++i) {
        if ((*mNames)[i].compare(name) == 0) return smart_ptr<I_Value>((*mValues)[i]);
    }
    return nullptr;
}

void DataSourceDesc::From(I_PacketRcv*, bool) {}

void DataSourceDesc::To(I_PacketSnd* packet, bool) const {
    if (!packet) return;
    ItemCountGuard oneItem(packet);

    packet->put_UShortParam(static_cast<u16>(mType));
    if (mType == kDataSource_Zelora) {
        // A database of the local kernel has no remote id.
        auto* remote = QueryInterfaceAs<I_RemoteObject>(mDatabase.get(), iid::I_RemoteObject);
        packet->put_RemoteIDParam(remote ? remote->get_RemoteID() : 0);
    }

    const u32 count = mNames->get_Count();
    packet->put_ULongParam(count);
    for (u32 i = 0; i < count; ++i) {
        packet->put_StringParam((*mNames)[i]);
        const I_Value* value = (*mValues)[i];
        if (!value) {
            // A parameter stored without a value goes as an empty null one.
            packet->put_ULongParam(kTypeEmpty);
            packet->put_ULongParam(0);
            packet->put_ByteParam(1);
            packet->put_ByteParam(1);
            continue;
        }
        packet->put_ULongParam(value->get_Type());
        packet->put_ULongParam(value->get_Length());
        packet->put_ByteParam(value->get_IsNullable() ? 1 : 0);
        const bool isNull = value->get_IsNull();
        packet->put_ByteParam(isNull ? 1 : 0);
        if (isNull) continue;
        auto* form = QueryInterfaceAs<I_Serializable>(value, iid::I_Serializable);
        if (!form) BRIK_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a parameter value without a wire form");
        form->To(packet, true);
    }
}

smart_ptr<DataSourceDesc> CreateDataSource_Zelora(smart_ptr<I_SqlDatabase> database, ECursorLocation location,
                                                  ELockType lockType, ECursorDirection direction) {
    smart_ptr<DataSourceDesc> desc(new DataSourceDesc(kDataSource_Zelora));
    desc->put_ZeloraDb(std::move(database));
    const std::pair<const char16_t*, u32> params[] = {
        {u"ECursorLocation", location}, {u"ELockType", lockType}, {u"ECursorDirection", direction}};
    for (const auto& [name, number] : params) {
        smart_ptr<I_Value> value(new Value_ushort_null());
        value->put_UShort(static_cast<u16>(number));
        desc->put_Param(String(name), std::move(value));
    }
    return desc;
}

}  // namespace brik::zsql
