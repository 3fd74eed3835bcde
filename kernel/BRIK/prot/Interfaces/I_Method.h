// The formula of a computed field: its text, kind and compiled expression.
#pragma once

#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

struct I_Field;
struct I_Value;

struct I_Method : public I_Unknown {
    // Determinism levels of a formula.
    enum EDeterminism : i32 { kVolatile = 1, kStable = 2, kImmutable = 3, kConst = 4 };
    enum EKind : u32 { kKindSQL = 1 };

    virtual const String& get_Text() const = 0;
    virtual void put_Text(const String& text) = 0;
    virtual void put_Text(const char16_t* text) = 0;
    // Compiles when needed (failures swallowed) and tells whether an expression is there.
    virtual bool get_IsCompiled() = 0;
    virtual i32 get_Level() = 0;
    virtual u32 get_Kind() const = 0;
    virtual void put_Kind(u32 kind) = 0;
    // Drops the compiled expression; the next use compiles again.
    virtual void Invalidate() = 0;
    virtual void ResetValues() = 0;
    // True, or the compiler's exception.
    virtual bool Compile() = 0;
    // The formula's value for the record into value; null without an expression.
    virtual void CalcValue(u32 recordId, I_Value* value) = 0;
    virtual bool get_IsDirty() const = 0;
    virtual bool UsesField(smart_ptr<I_Field> field) const = 0;
    virtual void put_Field(smart_ptr<I_Field> field) = 0;
    virtual void put_ReadMode(bool flag) = 0;
    virtual String get_Description(i32 level) = 0;
};

}  // namespace brik
