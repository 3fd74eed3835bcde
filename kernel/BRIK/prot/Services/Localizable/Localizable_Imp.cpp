#include "Services/Localizable/Localizable_Imp.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Localization/Localization.h"
#include "Locks/GlobalEngineLocker.h"
#include "Locks/NamedLocks.h"
#include "Strings/String.h"
#include "Util_classes/StConverters.h"

namespace brik {

namespace {

bool IsValidAttribute(i32 attribute) {
    return attribute >= 0 && attribute < kCollationAttributeCount;
}

void CheckAttribute(i32 attribute) {
    if (!IsValidAttribute(attribute))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            "Collation attribute " + std::to_string(attribute));
}

bool IsUTF16Name(const char* name) {
    return strcasecmp(name, "UTF-16") == 0 || strcasecmp(name, "UTF16") == 0;
}

// Copies the values of the attributes in mask (flag bits) from one collator to another; ICU errors
// are ignored. Answers whether a value changed.
bool CopyAttributes(const I_Collator* from, I_Collator* to, u16 mask) {
    if (!from || !to || from == to) return false;
    bool changed = false;
    for (i32 attribute = 0; attribute < kCollationAttributeCount; ++attribute) {
        if (!(mask & CollationAttributeFlag(attribute))) continue;
        i32 error = 0;
        i32 value = from->get_Attribute(attribute, error);
        if (error > 0) continue;
        i32 currentError = 0;
        i32 current = to->get_Attribute(attribute, currentError);
        if (currentError <= 0 && current == value) continue;
        i32 putError = 0;
        to->put_Attribute(attribute, value, putError);
        if (putError <= 0) changed = true;
    }
    return changed;
}

// 8-bit rendering of a name with the system I/O encoding.
std::optional<std::string> Render(const String& name) {
    if (!name.c_str()) return std::nullopt;
    StFromUTF16 bytes(name.c_str(), name.length(), static_cast<const char*>(nullptr));
    return std::string(bytes.c_str() ? bytes.c_str() : "",
                       static_cast<std::size_t>(bytes.length()));
}

}  // namespace

u16 CollationAttributeFlag(i32 attribute) {
    static constexpr u16 kFlags[kCollationAttributeCount] = {0x08, 0x01, 0x02, 0x04,
                                                             0x20, 0x80, 0x10, 0x40};
    return IsValidAttribute(attribute) ? kFlags[attribute] : 0;
}

// Setters take the engine lock first, then the localizable lock of a shared object; readers of a
// shared object take only the latter.
class Localizable_Imp::Guard {
  public:
    Guard(const Localizable_Imp& self, bool engine) {
        if (engine) mEngine.emplace();
        if (self.mShared) {
            mLock = &GetLocalizableLock();
            mLock->lock();
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
        if (mLock) mLock->unlock();
    }

  private:
    std::optional<GlobalEngineLocker> mEngine;
    Thread_Mutex_Win* mLock = nullptr;
};

Localizable_Imp::Localizable_Imp(bool makeOwnLocale, bool noChildren, bool shared)
    : mShared(shared) {
    if (!noChildren)
        mChildren = smart_ptr<ArrayOfPtrs<I_Localizable*>>(new ArrayOfPtrs<I_Localizable*>());
    if (makeOwnLocale) MakeDefaultLocale();
}

Localizable_Imp::~Localizable_Imp() {
    Guard guard(*this, true);
    if (mParent) mParent->RemoveChild(this);
    mParent = nullptr;
    if (mChildren) {
        std::vector<I_Localizable*> children(mChildren->begin(), mChildren->end());
        mChildren = nullptr;
        // Each child falls back to its own default settings; nothing may throw out of here.
        for (I_Localizable* child : children) {
            IgnoreErrors("detaching a localizable's child", [&] { child->put_Parent(nullptr, true); });
        }
    }
    DropOwned();
}

void Localizable_Imp::MakeDefaultLocale() {
    std::unique_ptr<I_Locale> locale(CreateLocale(nullptr));
    std::unique_ptr<I_Collator> collator(locale ? locale->CreateCollator() : nullptr);
    if (!collator)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            std::string("Locale ") + (locale ? locale->get_Name() : ""));
    mLocale = locale.release();
    mCollator = collator.release();
    mOwnLocale = true;
    mOwnAttributes = 0xFFFF;
}

void Localizable_Imp::DropOwned() {
    if (mOwnLocale) {
        delete mCollator;
        delete mLocale;
    } else if (mOwnAttributes != 0) {
        delete mCollator;
    }
    mLocale = nullptr;
    mCollator = nullptr;
    mOwnLocale = false;
    mOwnAttributes = 0;
    if (mOwnStorageConverter) delete mStorageConverter;
    mStorageConverter = nullptr;
    mOwnStorageConverter = false;
    if (mOwnIOConverter) delete mIOConverter;
    mIOConverter = nullptr;
    mOwnIOConverter = false;
}

I_SchemaStorable* Localizable_Imp::SchemaSide() const {
    return static_cast<I_SchemaStorable*>(QueryInterface(iid::I_SchemaStorable));
}

bool Localizable_Imp::IsSchemaObjectNotLoading() const {
    I_SchemaStorable* side = SchemaSide();
    return side && !side->get_IsLoading();
}

void Localizable_Imp::CheckWritable() const {
    I_SchemaStorable* side = SchemaSide();
    if (!side) return;
    SchemaStorageState state = side->get_StorageState();
    if (state.CanWrite && state.IsPersistent && state.schema && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY);
}

// ---------------------------------------------------------------------------------------------
// Parent and inheritance

smart_ptr<I_Localizable> Localizable_Imp::get_Parent() const {
    Guard guard(*this, false);
    return smart_ptr<I_Localizable>(mParent);
}

void Localizable_Imp::put_Parent(I_Localizable* parent, bool reset) {
    Guard guard(*this, true);
    if (parent == this)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Localizable as its own parent");
    I_Converter* oldStorage = mStorageConverter;
    if (reset) DropOwned();
    if (mParent != parent) {
        if (mParent) mParent->RemoveChild(this);
        mParent = nullptr;
        if (parent) {
            parent->AddChild(this);
            mParent = parent;
        }
    }
    if (parent) {
        auto* imp = dynamic_cast<Localizable_Imp*>(parent);
        if (imp) {
            Inherited what;
            what.localeReplaced = true;
            what.collatorChanged = true;
            what.storageReplaced = true;
            what.ioReplaced = true;
            InheritFrom(imp, what, false);
            return;
        }
        // A parent of another kind: take its objects through the interface, owning nothing.
        if (!mOwnLocale) {
            mLocale = parent->get_Locale();
            if (mOwnAttributes == 0)
                mCollator = parent->get_Collator();
            else
                CopyAttributes(parent->get_Collator(), mCollator,
                               static_cast<u16>(~mOwnAttributes));
        } else {
            CopyAttributes(parent->get_Collator(), mCollator, static_cast<u16>(~mOwnAttributes));
        }
        if (!mOwnStorageConverter) {
            mStorageConverter = parent->get_StorageConverter();
            OnStorageEncodingChanged();
        }
        if (!mOwnIOConverter) mIOConverter = parent->get_IOConverter();
        Inherited down;
        down.localeReplaced = down.collatorChanged = down.storageReplaced = down.ioReplaced = true;
        PassDown(down);
        return;
    }
    // No parent: fresh defaults of our own.
    DropOwned();
    MakeDefaultLocale();
    if (oldStorage != nullptr) OnStorageEncodingChanged();
    Inherited down;
    down.localeReplaced = down.collatorChanged = down.storageReplaced = down.ioReplaced = true;
    PassDown(down);
}

void Localizable_Imp::InheritFrom(Localizable_Imp* parent, Inherited what, bool notifySelf) {
    Inherited mine;
    if (!mOwnLocale) {
        bool newLocale = what.localeReplaced || mLocale != parent->mLocale;
        mLocale = parent->mLocale;
        if (mOwnAttributes == 0) {
            if (what.collatorChanged || mCollator != parent->mCollator) mine.collatorChanged = true;
            mCollator = parent->mCollator;
        } else {
            if (newLocale && mLocale) {
                // Our own collator must follow the new locale, keeping every value set so far.
                if (I_Collator* fresh = mLocale->CreateCollator()) {
                    CopyAttributes(mCollator, fresh, 0xFFFF);
                    delete mCollator;
                    mCollator = fresh;
                    mine.collatorChanged = true;
                }
            }
            if (CopyAttributes(parent->mCollator, mCollator, static_cast<u16>(~mOwnAttributes)))
                mine.collatorChanged = true;
        }
        if (newLocale) mine.localeReplaced = true;
    } else if (CopyAttributes(parent->mCollator, mCollator, static_cast<u16>(~mOwnAttributes))) {
        mine.collatorChanged = true;
    }
    if (!mOwnStorageConverter &&
        (what.storageReplaced || mStorageConverter != parent->mStorageConverter)) {
        mStorageConverter = parent->mStorageConverter;
        mine.storageReplaced = true;
    }
    if (!mOwnIOConverter && (what.ioReplaced || mIOConverter != parent->mIOConverter)) {
        mIOConverter = parent->mIOConverter;
        mine.ioReplaced = true;
    }
    if (!(mine.localeReplaced || mine.collatorChanged || mine.storageReplaced || mine.ioReplaced))
        return;
    PassDown(mine);
    if (notifySelf && (mine.localeReplaced || mine.collatorChanged)) OnLocaleChanged();
    if (mine.storageReplaced) OnStorageEncodingChanged();
}

void Localizable_Imp::PassDown(Inherited what) {
    if (!mChildren) return;
    // A child's hook may change the tree; walk a copy.
    std::vector<I_Localizable*> children(mChildren->begin(), mChildren->end());
    for (I_Localizable* child : children) {
        if (auto* imp = dynamic_cast<Localizable_Imp*>(child)) {
            Guard guard(*imp, false);
            imp->InheritFrom(this, what, true);
        } else {
            if (what.localeReplaced || what.collatorChanged) child->OnLocaleChanged();
            if (what.storageReplaced) child->OnStorageEncodingChanged();
        }
    }
}

void Localizable_Imp::AddChild(I_Localizable* child) {
    Guard guard(*this, false);
    if (!child) return;
    if (!mChildren)
        mChildren = smart_ptr<ArrayOfPtrs<I_Localizable*>>(new ArrayOfPtrs<I_Localizable*>());
    mChildren->AddItem(child);
}

void Localizable_Imp::RemoveChild(I_Localizable* child) {
    Guard guard(*this, false);
    if (mChildren) mChildren->RemoveItem(child);
}

// ---------------------------------------------------------------------------------------------
// Locale and collation

const char* Localizable_Imp::get_LocaleName() const {
    Guard guard(*this, false);
    return mLocale ? mLocale->get_Name() : "";
}

void Localizable_Imp::put_LocaleName(const String& name) {
    std::optional<std::string> rendered = Render(name);
    put_LocaleName(rendered ? rendered->c_str() : nullptr);
}

void Localizable_Imp::put_LocaleName(const char* name) {
    Guard guard(*this, true);
    CheckWritable();
    std::unique_ptr<I_Locale> newLocale;
    I_Locale* locale = nullptr;
    std::unique_ptr<I_Collator> newCollator;
    I_Collator* collator = nullptr;
    bool ownLocale = false;
    if ((name && *name) || !mParent) {
        newLocale.reset(CreateLocale(name && *name ? name : nullptr));
        newCollator.reset(newLocale ? newLocale->CreateCollator() : nullptr);
        if (!newCollator)
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                                std::string("Locale ") + (name ? name : ""));
        locale = newLocale.get();
        collator = newCollator.get();
        ownLocale = true;
    } else {
        locale = mParent->get_Locale();
        if (mOwnAttributes == 0) {
            collator = mParent->get_Collator();
        } else {
            newCollator.reset(locale ? locale->CreateCollator() : nullptr);
            if (!newCollator) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Locale");
            collator = newCollator.get();
        }
    }
    if (newCollator) {
        // Attribute settings survive a change of locale.
        CopyAttributes(mCollator, collator, 0xFFFF);
        if (!ownLocale && mParent)
            CopyAttributes(mParent->get_Collator(), collator, static_cast<u16>(~mOwnAttributes));
    }
    if (mOwnLocale) {
        delete mCollator;
        delete mLocale;
    } else if (mOwnAttributes != 0) {
        delete mCollator;
    }
    mLocale = ownLocale ? newLocale.release() : locale;
    mCollator = newCollator ? newCollator.release() : collator;
    mOwnLocale = ownLocale;

    Inherited down;
    down.localeReplaced = true;
    down.collatorChanged = true;
    PassDown(down);
    OnLocaleChanged();

    if (I_SchemaStorable* side = SchemaSide()) {
        SchemaStorageState state = side->get_StorageState();
        if (state.CanWrite && state.IsPersistent && state.schema) {
            const char* stored = name ? name : "";
            state.schema->PutStringProperty(side, kPropLocaleName, String(stored, -1, "UTF-8"));
        }
    }
}

void Localizable_Imp::CopySettingsFrom(const I_Localizable& source) {
    put_Parent(source.get_Parent().get(), false);
    if (source.get_HasOwnLocale()) put_LocaleName(source.get_LocaleName());
    for (i32 attribute = 0; attribute < 8; ++attribute)
        if (source.get_HasOwnCollationAttribute(attribute))
            put_CollationAttribute(attribute, source.get_CollationAttribute(attribute));
    if (source.get_HasOwnStorageConverter()) put_StorageEncoding(source.get_StorageEncoding());
    if (source.get_HasOwnIOConverter()) put_IOEncoding(source.get_IOEncoding());
}

i32 Localizable_Imp::get_CollationAttribute(i32 attribute) const {
    Guard guard(*this, false);
    if (!mCollator || !IsValidAttribute(attribute)) return -1;
    i32 error = 0;
    i32 value = mCollator->get_Attribute(attribute, error);
    return error > 0 ? -1 : value;
}

void Localizable_Imp::put_CollationAttribute(i32 attribute, i32 value) {
    CheckAttribute(attribute);
    Guard guard(*this, true);
    CheckWritable();
    if (!mCollator) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Collation without a locale");
    I_Collator* borrowed = nullptr;
    if (!OwnsCollator()) {
        I_Collator* own = mLocale ? mLocale->CreateCollator() : nullptr;
        if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Locale");
        CopyAttributes(mCollator, own, 0xFFFF);
        borrowed = mCollator;
        mCollator = own;
    }
    i32 error = 0;
    mCollator->put_Attribute(attribute, value, error);
    if (error > 0) {
        // ICU refused the value: leave the object as it was.
        if (borrowed) {
            delete mCollator;
            mCollator = borrowed;
        }
        throw xFeatureError(
            ERR_FEATURE_NOT_SUPPORTED,
            "Collation attribute " + std::to_string(attribute) + " value " + std::to_string(value));
    }
    mOwnAttributes = static_cast<u16>(mOwnAttributes | CollationAttributeFlag(attribute));

    Inherited down;
    down.collatorChanged = true;
    PassDown(down);
    OnLocaleChanged();

    if (I_SchemaStorable* side = SchemaSide()) {
        SchemaStorageState state = side->get_StorageState();
        if (state.CanWrite && state.IsPersistent && state.schema)
            state.schema->PutIntProperty(side, kPropFirstCollationAttribute + attribute,
                                         static_cast<u32>(value));
    }
}

void Localizable_Imp::UseParentCollationAttribute(i32 attribute) {
    CheckAttribute(attribute);
    Guard guard(*this, true);
    u16 flag = CollationAttributeFlag(attribute);
    // A root has nothing to return to.
    if (!mParent || !(mOwnAttributes & flag)) return;
    CheckWritable();
    mOwnAttributes = static_cast<u16>(mOwnAttributes & ~flag);
    if (mOwnAttributes != 0 || mOwnLocale) {
        // A collator made for our own locale stays ours even without own attributes.
        CopyAttributes(mParent->get_Collator(), mCollator, flag);
    } else {
        delete mCollator;
        mCollator = mParent->get_Collator();
    }
    Inherited down;
    down.collatorChanged = true;
    PassDown(down);
    if (IsSchemaObjectNotLoading()) {
        OnLocaleChanged();
        I_SchemaStorable* side = SchemaSide();
        SchemaStorageState state = side->get_StorageState();
        if (state.CanWrite && state.schema)
            state.schema->RemoveProperty(side, kPropFirstCollationAttribute + attribute);
    }
}

// ---------------------------------------------------------------------------------------------
// Encodings

I_Converter* Localizable_Imp::MakeConverter(const char* name) const {
    std::unique_ptr<I_Converter> converter(CreateConverter(name));
    if (!converter || converter->get_Type() == -1)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string("Storage encoding ") + name);
    return converter.release();
}

void Localizable_Imp::AdoptIOConverter(I_Converter* converter) {
    // Only while the object is being made: nobody else sees it yet, so no lock is taken.
    if (mOwnIOConverter) delete mIOConverter;
    mIOConverter = converter;
    mOwnIOConverter = converter != nullptr;
}

String Localizable_Imp::get_IOEncoding() const {
    Guard guard(*this, false);
    if (!mIOConverter) return String(u"UTF-16");
    return String(mIOConverter->get_Name());
}

void Localizable_Imp::put_IOEncoding(const String& name) {
    std::optional<std::string> rendered = Render(name);
    put_IOEncoding(rendered ? rendered->c_str() : nullptr);
}

void Localizable_Imp::put_IOEncoding(const char* name) {
    Guard guard(*this, true);
    I_Converter* converter = nullptr;
    if (name && !IsUTF16Name(name)) converter = MakeConverter(name);
    I_Converter* old = mIOConverter;
    if (mOwnIOConverter) {
        delete mIOConverter;
        mIOConverter = nullptr;
        mOwnIOConverter = false;
    }
    if (converter) {
        mIOConverter = converter;
        mOwnIOConverter = true;
    }
    if (mIOConverter != old || converter) {
        Inherited down;
        down.ioReplaced = true;
        PassDown(down);
    }
}

String Localizable_Imp::get_StorageEncoding() const {
    Guard guard(*this, false);
    if (!mStorageConverter) return String(u"UTF-16");
    return String(mStorageConverter->get_Name());
}

void Localizable_Imp::put_StorageEncoding(const String& name) {
    std::optional<std::string> rendered = Render(name);
    put_StorageEncoding(rendered ? rendered->c_str() : nullptr);
}

void Localizable_Imp::put_StorageEncoding(const char* name) {
    Guard guard(*this, true);
    std::unique_ptr<I_Converter> converter;
    if (name && *name) {
        if (!IsUTF16Name(name))
            converter.reset(MakeConverter(name));
        else if (get_NeedSwap())
            converter.reset(MakeConverter("UTF-16BE"));
    }
    if (!converter && !mStorageConverter) {
        mOwnStorageConverter = true;
        return;
    }
    // Converters of one ICU type can still be different encodings: compare the names as well.
    if (converter && mStorageConverter && converter->get_Type() == mStorageConverter->get_Type() &&
        converter->get_Name() == mStorageConverter->get_Name())
        return;
    if (mOwnStorageConverter) delete mStorageConverter;
    mStorageConverter = converter.release();
    mOwnStorageConverter = mStorageConverter != nullptr;
    OnStorageEncodingChanged();
    Inherited down;
    down.storageReplaced = true;
    PassDown(down);
}

// ---------------------------------------------------------------------------------------------
// Own flags

bool Localizable_Imp::get_HasOwnSettings() const {
    Guard guard(*this, false);
    return mOwnLocale || mOwnAttributes != 0 || mOwnStorageConverter || mOwnIOConverter;
}

bool Localizable_Imp::get_HasOwnLocale() const {
    Guard guard(*this, false);
    return mOwnLocale;
}

bool Localizable_Imp::get_HasOwnCollationAttributes() const {
    Guard guard(*this, false);
    return mOwnAttributes != 0;
}

bool Localizable_Imp::get_HasOwnCollationAttribute(i32 attribute) const {
    Guard guard(*this, false);
    if (!mParent) return true;
    return (mOwnAttributes & CollationAttributeFlag(attribute)) != 0;
}

bool Localizable_Imp::get_HasOwnStorageConverter() const {
    Guard guard(*this, false);
    return mOwnStorageConverter;
}

bool Localizable_Imp::get_HasOwnIOConverter() const {
    Guard guard(*this, false);
    return mOwnIOConverter;
}

// ---------------------------------------------------------------------------------------------
// Conversions

I_Converter* Localizable_Imp::SysIOConverter(I_Converter* given, I_Converter*& owned) const {
    if (given) return given;
    if (mIOConverter) return mIOConverter;
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    if (sys && sys.get() != static_cast<const I_Localizable*>(this)) {
        if (I_Converter* io = sys->get_IOConverter()) return io;
    }
    // An I/O encoding of UTF-16 everywhere: the bytes are UTF-16 units.
    owned = CreateConverter("UTF-16LE");
    return owned;
}

namespace {

// Both directions: at most capacity units; answers the end and terminates when there is room.
template <class Out, class In, class Run>
Out* ConvertInto(const In* source, Out* destination, i32 capacity, Run run) {
    if (!destination || capacity <= 0) return destination;
    if (!source) {
        destination[0] = 0;
        return destination;
    }
    i32 error = 0;
    i32 n = run(error);
    if (error > 0 || n < 0) return destination + capacity;
    if (n > capacity) n = capacity;
    if (n < capacity) destination[n] = 0;
    return destination + n;
}

}  // namespace

char16_t* Localizable_Imp::ConvertToUTF16(const char* source, i32 length, char16_t* destination,
                                          i32 capacity, I_Converter* converter) {
    Guard guard(*this, false);
    return ConvertInto(source, destination, capacity, [&](i32& error) -> i32 {
        I_Converter* owned = nullptr;
        I_Converter* use = SysIOConverter(converter, owned);
        std::unique_ptr<I_Converter> ownedHolder(owned);
        if (!use) return -1;
        return use->ToUTF16(destination, capacity, source, length, error);
    });
}

char* Localizable_Imp::ConvertFromUTF16(const char16_t* source, i32 length, char* destination,
                                        i32 capacity, I_Converter* converter) {
    Guard guard(*this, false);
    return ConvertInto(source, destination, capacity, [&](i32& error) -> i32 {
        I_Converter* owned = nullptr;
        I_Converter* use = SysIOConverter(converter, owned);
        std::unique_ptr<I_Converter> ownedHolder(owned);
        if (!use) return -1;
        return use->FromUTF16(destination, capacity, source, length, error);
    });
}

// ---------------------------------------------------------------------------------------------
// Schema record

void Localizable_Imp::LoadSettings(I_SchemaStorable* record, bool keepPlainUtf16) {
    if (!record) return;
    SchemaStorageState state = record->get_StorageState();
    if (!state.schema) return;
    I_Schema* schema = state.schema.get();
    bool found = false;
    String locale = schema->GetStringProperty(record, kPropLocaleName, &found);
    if (found) put_LocaleName(locale);
    found = false;
    String storage = schema->GetStringProperty(record, kPropStorageEncoding, &found);
    if (keepPlainUtf16) {
        const std::string name = storage.isEmpty() ? std::string() : std::string(storage.getBufferUtf8());
        const bool plain = IsUTF16Name(name.c_str()) || (get_NeedSwap() && strcasecmp(name.c_str(), "UTF-16BE") == 0);
        if (found && !name.empty() && !plain)
            put_StorageEncoding(storage);
    } else if (found || !mParent) {
        if (storage.isEmpty())
            put_StorageEncoding("UTF-16");
        else
            put_StorageEncoding(storage);
    }
    for (i32 attribute = 0; attribute < kCollationAttributeCount; ++attribute) {
        found = false;
        u32 value =
            schema->GetIntProperty(record, kPropFirstCollationAttribute + attribute, &found);
        if (found) put_CollationAttribute(attribute, static_cast<i32>(value));
    }
}

void Localizable_Imp::StoreSettings(I_SchemaStorable* record) {
    if (!record) return;
    SchemaStorageState state = record->get_StorageState();
    if (!state.schema) return;
    Guard guard(*this, false);
    I_Schema* schema = state.schema.get();
    if (mOwnLocale && mLocale)
        schema->PutStringProperty(record, kPropLocaleName,
                                  String(mLocale->get_Name(), -1, "UTF-8"));
    if (mOwnStorageConverter)
        schema->PutStringProperty(record, kPropStorageEncoding, get_StorageEncoding());
    // In the order of the flag bits.
    static constexpr i32 kByFlag[kCollationAttributeCount] = {1, 2, 3, 0, 6, 4, 7, 5};
    for (i32 attribute : kByFlag) {
        if (mOwnAttributes & CollationAttributeFlag(attribute))
            schema->PutIntProperty(record, kPropFirstCollationAttribute + attribute,
                                   static_cast<u32>(get_CollationAttribute(attribute)));
    }
}

}  // namespace brik
