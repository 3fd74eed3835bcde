// Field predicates on text: LIKE, regular expression, starts with, ends with, contains.
#pragma once

#include <string>

#include "Base/smart_ptr.h"
#include "Interfaces/Predicate_Field.h"
#include "Values/I_Value.h"

// ICU handles, owned by the predicates that hold them.
struct URegularExpression;
struct UStringSearch;

namespace brik {

struct I_Collator;

// LIKE on the value's text (get_String, whole): the binary matcher, or the collated one when a
// collator is given. The scratch value (of the field's type) is where MatchRaw loads stored bytes.
// A NULL value never matches.
class Predicate_Field_Like_Value : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Like_Value)

  public:
    // The collator is borrowed (it belongs to a localizable that outlives the search).
    Predicate_Field_Like_Value(smart_ptr<I_Value> scratch, const I_Value& pattern, char16_t escape,
                               I_Collator* collator = nullptr);

    bool get_ExcludesNulls() const override { return true; }
    // Loads the bytes (a binary representation) into the scratch value; false without one.
    bool MatchRaw(const void* raw) override;
    bool Match(const I_Value& value) override;
    bool get_IsThreadSafe() const override { return false; }

  protected:
    bool MatchText(const char16_t* text, u32 length) const;

  private:
    smart_ptr<I_Value> mScratch;
    std::u16string mPattern;
    char16_t mEscape;
    I_Collator* mCollator;
};

// The same on a string value's own UTF-16 text, without a copy.
class Predicate_Field_Like_Value_String : public Predicate_Field_Like_Value {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Like_Value_String)

  public:
    using Predicate_Field_Like_Value::Predicate_Field_Like_Value;

    bool Match(const I_Value& value) override;
};

// The regular expression found anywhere in the value's text (get_String, whole).
class Predicate_Field_RegEx_Value : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_RegEx_Value)

  public:
    // Takes the compiled expression over (closed with the predicate); a null one (a pattern that
    // did not compile) matches nothing.
    Predicate_Field_RegEx_Value(smart_ptr<I_Value> scratch, URegularExpression* expression);
    ~Predicate_Field_RegEx_Value() override;
    Predicate_Field_RegEx_Value(const Predicate_Field_RegEx_Value&) = delete;
    Predicate_Field_RegEx_Value& operator=(const Predicate_Field_RegEx_Value&) = delete;

    bool get_ExcludesNulls() const override { return true; }
    bool MatchRaw(const void* raw) override;
    // ICU failures raise xInternalError naming the ICU error.
    bool Match(const I_Value& value) override;
    bool get_IsThreadSafe() const override { return false; }

  private:
    smart_ptr<I_Value> mScratch;
    URegularExpression* mExpression;
};

// Prefix and suffix tests by the collator of the pattern value's locale (borrowed: the localizable
// outlives the search; none means the thread's system collator). Stored bytes are never judged
// (MatchRaw false): these searches go through value objects. A NULL value never matches.
class Predicate_Field_StartsWith_Value : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_StartsWith_Value)

  public:
    explicit Predicate_Field_StartsWith_Value(const I_Value& pattern);

    bool get_ExcludesNulls() const override { return true; }
    bool Match(const I_Value& value) override;

  private:
    std::u16string mPattern;
    I_Collator* mCollator;
};

class Predicate_Field_EndsWith_Value : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_EndsWith_Value)

  public:
    explicit Predicate_Field_EndsWith_Value(const I_Value& pattern);

    bool get_ExcludesNulls() const override { return true; }
    bool Match(const I_Value& value) override;

  private:
    std::u16string mPattern;
    I_Collator* mCollator;
};

// Containment by an ICU collated string search over the pattern value's collator; an empty text
// never matches, an empty pattern is in every other text.
class Predicate_Field_Contains_Value : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Contains_Value)

  public:
    // ICU failing to open the search raises xInternalError naming the ICU error.
    explicit Predicate_Field_Contains_Value(const I_Value& pattern);
    ~Predicate_Field_Contains_Value() override;
    Predicate_Field_Contains_Value(const Predicate_Field_Contains_Value&) = delete;
    Predicate_Field_Contains_Value& operator=(const Predicate_Field_Contains_Value&) = delete;

    bool get_ExcludesNulls() const override { return true; }
    bool Match(const I_Value& value) override;
    bool get_IsThreadSafe() const override { return false; }

  private:
    std::u16string mPattern;
    I_Collator* mCollator;
    UStringSearch* mSearch = nullptr;
};

}  // namespace brik
