// Helpers of the text function tests: text constants, a text column read per record, a field that
// answers language settings, and one call that reads a function both ways.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FunctionTestKit.h"
#include "Localization/Localization.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Functions/ENode_Func_Normalize.h"
#include "Nodes/Functions/ENode_Func_Operators.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Nodes/Functions/ENode_Func_Substring.h"

namespace brik {
namespace strtest {

using Text = std::optional<std::u16string>;

inline smart_ptr<I_ENode> Str(const std::u16string& text) {
    return smart_ptr<I_ENode>(new ENode_Str(text.c_str(), static_cast<u32>(text.size())));
}

inline std::u16string Units(const String& text) {
    return text.c_str() ? std::u16string(text.c_str(), static_cast<std::size_t>(text.length())) : std::u16string();
}

// A field whose language settings are the shared system ones.
class LocalizedField : public I_Field {
    BRIK_REFCOUNTED()

  public:
    LocalizedField() : mSettings(GetLocalizableSys_Shared()) {}
    void* QueryInterface(u32 id) const override {
        if (id == iid::I_Unknown) return const_cast<I_Unknown*>(static_cast<const I_Unknown*>(this));
        if (id == iid::I_Localizable) return mSettings.get();
        return nullptr;
    }
    u32 get_Type() const override { return kTypeString; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }

  private:
    smart_ptr<I_Localizable> mSettings;
};

// A text leaf: record r reads texts[r - 1] (NULL where empty), level 3.
class TextColumn : public ENode {
  public:
    explicit TextColumn(std::vector<Text> texts, I_Field* field = nullptr, i32 lengthClass = kLength_Variable)
        : ENode(kNode_Field), mTexts(std::move(texts)), mField(field), mClass(lengthClass) {
        mType = kExpr_STRING;
    }
    TextColumn(const TextColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TextColumn(*this)); }

    i32 get_Level() override { return kImmutable; }
    bool get_UsesFields() override { return true; }
    I_Field* FindSingleField() override { return mField; }
    I_Field* get_SingleField() override { return mField; }
    i32 get_LengthClass() override { return mClass; }
    u32 get_StringLength(REC_ID) override {
        std::size_t most = 0;
        for (const Text& text : mTexts) most = std::max(most, text ? text->size() : 0);
        return static_cast<u32>(most);
    }
    String get_String(REC_ID record, i32 maxChars) override {
        const Text& text = At(record);
        mIsNull = !text.has_value();
        if (mIsNull) return String();
        const std::size_t n = maxChars < 0 ? text->size() : std::min(text->size(), static_cast<std::size_t>(maxChars));
        return String(text->c_str(), static_cast<int>(n));
    }
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override {
        const String text = get_String(record, static_cast<i32>(maxChars));
        if (mIsNull) return nullptr;
        std::copy(text.c_str(), text.c_str() + text.length(), buffer);
        buffer[text.length()] = 0;
        return buffer + text.length();
    }
    i64 get_LLong(REC_ID record) override { return get_String(record, -1).parseLLong(); }
    i32 get_Long(REC_ID record) override { return get_String(record, -1).parseInt(); }

  private:
    const Text& At(REC_ID record) const {
        static const Text kNone;
        if (record == 0 || record > mTexts.size()) return kNone;
        return mTexts[record - 1];
    }

    std::vector<Text> mTexts;
    I_Field* mField;
    i32 mClass;
};

inline smart_ptr<I_ENode> Column(std::vector<Text> texts, I_Field* field = nullptr) {
    return smart_ptr<I_ENode>(new TextColumn(std::move(texts), field));
}

// A short-string column (length class 1) of one text.
inline smart_ptr<I_ENode> ShortText(const std::u16string& text) {
    return smart_ptr<I_ENode>(new TextColumn({text}, nullptr, kLength_Fixed));
}

inline smart_ptr<I_ENode> Node(ENode_Func* function) { return smart_ptr<I_ENode>(function); }

// The text reading with a limit, checked against the buffer reading of the same capacity; NULL
// gives nullopt.
inline Text ReadText(I_ENode& node, REC_ID record, i32 limit) {
    const String text = node.get_String(record, limit);
    const bool isNull = node.get_IsNull();
    std::vector<char16_t> buffer(limit < 0 ? 4096 : static_cast<std::size_t>(limit) + 1, u'#');
    const u32 capacity = static_cast<u32>(buffer.size() - 1);
    char16_t* end = node.get_String(record, buffer.data(), capacity);
    EXPECT_EQ(end == nullptr, isNull) << "the two readings disagree on NULL";
    if (isNull) return std::nullopt;
    if (end) {
        EXPECT_EQ(std::u16string(buffer.data(), end), Units(text)) << "the two readings disagree";
    }
    return Units(text);
}

inline std::string Show(const Text& text) {
    if (!text) return "NULL";
    std::string out;
    for (char16_t unit : *text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
            out += hex;
        }
    }
    return out;
}

}  // namespace strtest
}  // namespace brik
