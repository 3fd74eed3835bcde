#include "Structure/Links/BinaryLink/LinkMaker.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Properties/Properties.h"
#include "Structure/Factories/LinkFactory.h"
#include "Structure/Database/Database.h"
#include "Structure/Links/LinkOnValues/LinkOnValuesMaker.h"

namespace brik {

namespace {

smart_ptr<I_Property> Find(const I_PropertyContainer* properties, const char16_t* key) {
    return properties ? properties->get_Property(key) : nullptr;
}

i32 LongOr(const I_PropertyContainer* properties, const char16_t* key, i32 otherwise) {
    smart_ptr<I_Property> p = Find(properties, key);
    return p ? p->get_Long() : otherwise;
}

I_Table* TableOf(const I_PropertyContainer* properties, const char16_t* key) {
    smart_ptr<I_Property> p = Find(properties, key);
    smart_ptr<I_Unknown> object = p ? p->get_I_Unknown() : nullptr;
    return object ? QueryInterfaceAs<I_Table>(object.get(), iid::I_Table) : nullptr;
}

}  // namespace

smart_ptr<Binary_Link_Imp> CreateBinaryLink(I_Database* database, u32 id, const String& name,
                                            const I_PropertyContainer* properties, bool temporary, bool ordered) {
    I_Table* left = TableOf(properties, u"LeftTable");
    I_Table* right = TableOf(properties, u"RightTable");
    smart_ptr<I_Property> storage = Find(properties, u"StorageType");
    if (!left || !right || !storage)
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, "CreateBinaryLink", __LINE__, "CreateBinaryLink");
    const auto onDelete = static_cast<EOnDeletion>(LongOr(properties, u"OnDeletion", kOnDelete_Restrict));
    const auto kind = static_cast<u32>(LongOr(properties, u"StorageKind", kLinkStorage_Ordinary));
    const auto storageType = static_cast<u32>(storage->get_Long());
    const bool leftOne = LongOr(properties, u"LeftType", kLinkSide_Many) == kLinkSide_One;
    const bool rightOne = LongOr(properties, u"RightType", kLinkSide_Many) == kLinkSide_One;
    smart_ptr<I_Database> db(database);
    smart_ptr<Binary_Link_Imp> link;
    if (leftOne && rightOne) {
        if (ordered) throw xLinkError(ERR_LINK_WITH_ORDER_CANNOT_BE_11, name.c_str());
        link = smart_ptr<Binary_Link_Imp>(
            new Binary_Link_11(db, id, name, left, right, onDelete, storageType, temporary, kind));
    } else if (leftOne) {
        link = ordered ? smart_ptr<Binary_Link_Imp>(new Binary_Link_1M_WithOrder(db, id, name, left, right, onDelete,
                                                                                 storageType, temporary, kind))
                       : smart_ptr<Binary_Link_Imp>(
                             new Binary_Link_1M(db, id, name, left, right, onDelete, storageType, temporary, kind));
    } else if (rightOne) {
        link = ordered ? smart_ptr<Binary_Link_Imp>(new Binary_Link_M1_WithOrder(db, id, name, left, right, onDelete,
                                                                                 storageType, temporary, kind))
                       : smart_ptr<Binary_Link_Imp>(
                             new Binary_Link_M1(db, id, name, left, right, onDelete, storageType, temporary, kind));
    } else {
        link = ordered ? smart_ptr<Binary_Link_Imp>(new Binary_Link_MM_WithOrder(db, id, name, left, right, onDelete,
                                                                                 storageType, temporary, kind))
                       : smart_ptr<Binary_Link_Imp>(
                             new Binary_Link_MM(db, id, name, left, right, onDelete, storageType, temporary, kind));
    }
    return link;
}

String MakeDefaultLinkName(I_Database* database, u32 id) {
    const String digits = DecimalText(id);
    String name("Link_");
    name.append(digits);
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    auto taken = [&](const String& n) {
        return (ex && ex->FindTable(n)) || (database && database->get_Link(n));
    };
    while (taken(name)) name.append(digits);
    return name;
}

smart_ptr<I_Link> MakeNewLink(Database_imp* database, const String& name, ELinkKind kind,
                              smart_ptr<I_PropertyContainer> properties, bool registered, bool temporary) {
    // The register flag matters to links on values only.
    (void)registered;
    // 1. The storage type: a RAM database keeps every link in memory.
    const u32 dbType = database->get_Storage() && database->get_Storage()->get_StorageType() == kStorage_RAM
                           ? u32(kStorage_RAM)
                           : u32(kStorage_Disk);
    u32 effective = dbType;
    if (smart_ptr<I_Property> p = Find(properties.get(), u"StorageType")) {
        const auto asked = static_cast<u32>(p->get_Long());
        if (asked != kStorage_Default) effective = dbType == kStorage_RAM ? u32(kStorage_RAM) : asked;
        p->put_Long(static_cast<i32>(effective));
    }
    // 2. The id, 3. the name.
    const bool temporaryNumbered = temporary || effective == kStorage_RAM;
    const u32 id = database->GetNextLinkID(temporaryNumbered);
    const String linkName = name.isEmpty() ? MakeDefaultLinkName(database, id) : name;
    // 4. The kind.
    smart_ptr<I_Link> link;
    switch (kind) {
        case kObjectPtr: {
            I_Table* main = TableOf(properties.get(), u"MainTable");
            if (!main) return nullptr;
            smart_ptr<I_Field> field = main->CreateField(linkName, 30, 2, properties);
            link = field ? QueryInterfacePtr<I_Link>(field, iid::I_Link) : nullptr;
            break;
        }
        case kBinaryLink:
        case kBinaryWithOrderLink: {
            smart_ptr<Binary_Link_Imp> binary = CreateBinaryLinkByProperties(
                database, id, linkName, properties.get(), temporaryNumbered, kind == kBinaryWithOrderLink);
            link = smart_ptr<I_Link>(binary.get());
            break;
        }
        case kRdbLink:
            link = MakeValueLinkFromProperties(database, id, linkName, properties.get(), registered, temporary);
            break;
        default:
            return nullptr;
    }
    // 6. Registration.
    if (link) database->RegisterLink(link.get());
    return link;
}

}  // namespace brik
