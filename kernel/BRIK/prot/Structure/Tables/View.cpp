#include "Structure/Tables/View.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Services/Utilities/TriggerTexts.h"
#include "Structure/Database/Database.h"
#include "Structure/Tables/SchemaItems.h"

namespace brik {

namespace {

// Longer texts go to the text column of the schema row.
constexpr i32 kMaxPlainTextLength = 503;

I_SchemaStorable* ViewStorableOf(I_Database* database) {
    return database ? QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable) : nullptr;
}

bool IsViewBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c; }

bool WordAt(const char16_t* p, i32 n, i32 at, const char* word) {
    for (i32 i = 0; word[i]; ++i)
        if (at + i >= n || Upper(p[at + i]) != static_cast<char16_t>(word[i])) return false;
    return true;
}

String TimeName(u16 time) {
    switch (time) {
        case kTimeUnknown: return String("Unknown");
        case kBefore: return String("Before");
        default: return String("After");
    }
}

}  // namespace

String ViewTextInCreateForm(const String& text) {
    const char16_t* p = text.c_str();
    const i32 n = text.length();
    String out;
    i32 copied = 0;
    for (i32 at = 0; at + 5 <= n; ++at) {
        if ((at > 0 && !IsViewBlank(p[at - 1])) || !WordAt(p, n, at, "ALTER")) continue;
        i32 next = at + 5;
        while (next < n && IsViewBlank(p[next])) ++next;
        if (next == at + 5 || !WordAt(p, n, next, "VIEW")) continue;
        out.append(String(p + copied, p + at));
        out.append("CREATE");
        copied = at + 5;
    }
    if (copied == 0) return text;
    out.append(String(p + copied, p + n));
    return out;
}

View::View(I_Database* database, u32 id, const String& name, const String& text, smart_ptr<I_Unknown> query,
           smart_ptr<ArrayOfClasses<String>> columnNames, bool temporary)
    : I_SchemaStorable_Impl(ViewStorableOf(database), schema_kind::kView),
      mDatabase(database),
      mID(id),
      mName(name),
      mText(ViewTextInCreateForm(text)),
      mQuery(query),
      mColumnNames(columnNames),
      mTemporary(temporary) {}

View::~View() {
    // The database may refuse the drop while it goes down itself; the view goes regardless.
    try {
        put_Table(nullptr);
    } catch (const xException&) {
        mTable = nullptr;
    }
    RemoveAllGoods();
}

String View::get_Description() const {
    String text("view '");
    text.append(mName);
    text.append("'");
    return text;
}

bool View::PrepareChange() const {
    const SchemaStorageState state = get_StorageState();
    if (get_ItemID() != 0 && state.schema && state.schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    return state.CanWrite && get_ItemID() != 0 && !mTemporary;
}

void View::put_Name(const String& name) {
    const bool write = PrepareChange();
    auto* ex = mDatabase ? QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx) : nullptr;
    const bool caseSensitive = ex && ex->get_IdentsCaseSensitive();
    if (caseSensitive ? name == mName : name.caseCompare(mName) == 0) return;
    CheckNewViewName(mDatabase, name);
    if (write) get_Schema()->PutStringProperty(this, kPropViewName, name, true);
    if (auto* owner = dynamic_cast<Database_imp*>(mDatabase)) owner->RenameView(this, mName, name);
    mName = name;
    for (u32 i = get_GoodsCount(); i >= 1; --i)
        if (I_Goods* goods = get_Goods(i)) goods->OnConsumerRenamed(this);
}

void View::WriteText(I_Schema* schema) {
    if (mText.length() > kMaxPlainTextLength) schema->PutTextProperty(this, kPropViewText, mText, true);
    else schema->PutStringProperty(this, kPropViewText, mText, true);
}

void View::put_Text(const String& text) {
    const bool write = PrepareChange();
    mText = ViewTextInCreateForm(text);
    mQuery = nullptr;
    mColumnNames = nullptr;
    put_Table(nullptr);
    if (write) WriteText(get_Schema().get());
}

smart_ptr<I_Unknown> View::get_Query() {
    mStatistics.Increment(0);
    return mQuery;
}

void View::put_Query(smart_ptr<I_Unknown> query) {
    put_Table(nullptr);
    mQuery = query;
    if (query) return;
    mPreparedQuery = nullptr;
    WarnConsumersAffected(String());
}

u32 View::get_TriggerCount() const {
    return (mInsertTrigger ? 1u : 0u) + (mDeleteTrigger ? 1u : 0u) + (mUpdateTrigger ? 1u : 0u);
}

smart_ptr<I_Trigger> View::get_Trigger(u32 event) const {
    switch (event) {
        case kOnInsert: return mInsertTrigger;
        case kOnDelete: return mDeleteTrigger;
        case kOnUpdate: return mUpdateTrigger;
        default: return nullptr;
    }
}

void View::CheckTrigger(I_Trigger* trigger) const {
    const u16 time = trigger->get_ActionTime();
    const String& name = trigger->get_Name();
    if (time < kInsteadOf) throw xTriggerError(ERR_TRIGGER_TIME, name.c_str(), TimeName(time).c_str());
    if (time > kInsteadOf) return;
    const u16 events = trigger->get_Events();
    if ((events & kOnInsert) && mInsertTrigger)
        throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), u"InsertInsteadOf", mName.c_str());
    if ((events & kOnUpdate) && mUpdateTrigger)
        throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), u"UpdateInsteadOf", mName.c_str());
    if ((events & kOnDelete) && mDeleteTrigger)
        throw xTriggerError(ERR_TRIGGER_EXISTS, name.c_str(), u"DeleteInsteadOf", mName.c_str());
    CheckTriggerEventsAllowed(events, 0x1FF8, name);
}

void View::AddTrigger(I_Trigger* trigger) {
    const u16 events = trigger->get_Events();
    if (events & kOnInsert) mInsertTrigger = trigger;
    if (events & kOnUpdate) mUpdateTrigger = trigger;
    if (events & kOnDelete) mDeleteTrigger = trigger;
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) AddGoods(goods);
}

void View::RemoveTrigger(I_Trigger* trigger) {
    smart_ptr<I_Trigger> keep(trigger);
    const u16 events = trigger->get_Events();
    if (events & kOnInsert) mInsertTrigger = nullptr;
    if (events & kOnUpdate) mUpdateTrigger = nullptr;
    if (events & kOnDelete) mDeleteTrigger = nullptr;
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) RemoveGoods(goods);
}

void View::put_Table(smart_ptr<I_Table> table) {
    smart_ptr<I_Table> old = mTable;
    mTable = table;
    if (old && mDatabase) mDatabase->DropTable(old);
}

void View::Store(bool asNew, bool flush) {
    if (!mTemporary) I_SchemaStorable_Impl::Store(asNew, flush);
}

void View::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || mTemporary) return;
    schema->PutIntProperty(this, kPropViewID, static_cast<i32>(mID), true);
    schema->PutStringProperty(this, kPropViewName, mName, true);
    WriteText(schema.get());
}

void View::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    mID = schema->GetIntProperty(this, kPropViewID, nullptr);
    mName = schema->GetStringProperty(this, kPropViewName, nullptr);
    mText = schema->GetStringProperty(this, kPropViewText, nullptr);
    if (mText.isEmpty()) mText = schema->GetTextProperty(this, kPropViewText, nullptr);
}

}  // namespace brik
